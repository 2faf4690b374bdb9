// The page around the program: the start screen with the launcher's choices, the download of
// data.vfs with its progress, the messages, and the hooks a test reads (window.quorvel).
//
// Page parameters: ?autostart starts at once with the default choices (no click: the sound
// then waits for the browser's permission to play); ?snapshot=T1,T2,...&step=MS renders the
// frames at those show times on a virtual clock, as `quorvel --snapshot` does, and keeps each
// as a PNG data URL in window.quorvel.shots.
'use strict';

// The program's script (quorvel.js) defines globals of its own: the page keeps to its scope.
(() => {

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);

// What a test or a curious viewer can read: where the page is, the frames taken, the messages
// shown, and the soundtrack's clock in seconds (null before the music exists).
const quorvel = {
  state: 'starting',  // starting, ready, loading, playing, ended, failed
  shots: {},
  messages: [],
  audioSeconds() {
    const audio = Module.quorvelAudio;
    return audio && audio.buffer ? audio.position() : null;
  },
  audioRunning() {
    return !!(Module.audioContext && Module.audioContext.state === 'running');
  },
};
window.quorvel = quorvel;

function setState(state) {
  quorvel.state = state;
  document.body.dataset.state = state;
  document.body.classList.toggle('playing', state === 'playing');
}

function showMessage(text) {
  quorvel.messages.push(text);
  console.warn(text);
  $('message-text').textContent = text;
  $('message').hidden = false;
}

function fail(text) {
  $('loading').hidden = true;
  setState('failed');
  showMessage(text);
}

$('message-close').addEventListener('click', () => {
  $('message').hidden = true;
  if (quorvel.state !== 'playing' && quorvel.state !== 'loading') showStart();
});

function showStart() {
  $('start').hidden = false;
  $('run').disabled = quorvel.state !== 'ready' && quorvel.state !== 'ended';
}

function webGlAvailable() {
  try {
    return !!document.createElement('canvas').getContext('webgl');
  } catch (e) {
    return false;
  }
}

// The sound may only start from the viewer's click or key; the show's first click makes the
// context, any later one wakes it if the browser put it to sleep.
function wakeAudio() {
  const AudioContext = window.AudioContext || window.webkitAudioContext;
  if (!AudioContext) return;
  if (!Module.audioContext) {
    try {
      Module.audioContext = new AudioContext({sampleRate: 44100});
    } catch (e) {
      Module.audioContext = new AudioContext();
    }
  }
  if (Module.audioContext.state === 'suspended') Module.audioContext.resume();
}
window.addEventListener('keydown', wakeAudio);
window.addEventListener('pointerdown', wakeAudio);

async function fetchData(onProgress) {
  let response;
  try {
    response = await fetch('data.vfs');
  } catch (e) {
    throw new Error(`The demo's data (data.vfs) cannot be fetched: ${e.message}`);
  }
  if (!response.ok) throw new Error(`The demo's data (data.vfs) cannot be fetched: HTTP ${response.status}.`);
  const total = Number(response.headers.get('Content-Length')) || 0;
  if (!response.body) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const parts = [];
  let received = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    parts.push(value);
    received += value.length;
    onProgress(received, total);
  }
  const bytes = new Uint8Array(received);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

function choices() {
  const number = (id) => Number($(id).value);
  const checked = (id) => ($(id).checked ? 1 : 0);
  return [number('resolution'), number('filtering'), number('max-texture'), checked('show-fps'),
          checked('compression'), checked('no-var'), checked('no-combiners')];
}

async function startShow() {
  $('start').hidden = true;
  $('message').hidden = true;
  if (!webGlAvailable()) {
    fail('This browser cannot show the demo: it offers no WebGL.');
    return;
  }
  if ($('fullscreen').checked && !params.has('snapshot') && !params.has('autostart') &&
      document.documentElement.requestFullscreen)
    document.documentElement.requestFullscreen().catch(() => {});
  setState('loading');
  $('loading').hidden = false;
  $('loading-label').textContent = "Fetching the demo's data …";
  $('progress').removeAttribute('value');
  let bytes;
  try {
    bytes = await fetchData((received, total) => {
      if (total > 0) $('progress').value = received / total;
      $('loading-label').textContent =
        `Fetching the demo's data … ${(received / 1048576).toFixed(1)} MB` +
        (total > 0 ? ` of ${(total / 1048576).toFixed(1)} MB` : '');
    });
  } catch (e) {
    fail(e.message);
    return;
  }
  $('loading-label').textContent = 'Loading the show …';
  $('progress').removeAttribute('value');
  // Painted before the program takes the tab to build the show.
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

  Module.ccall('quorvel_configure', null, ['number', 'number', 'number', 'number', 'number', 'number', 'number'],
               choices());
  if (params.has('snapshot')) {
    const step = Number(params.get('step') || 20);
    if (!Module.ccall('quorvel_snapshots', 'number', ['string', 'number'], [params.get('snapshot'), step])) {
      fail(`The snapshot times "${params.get('snapshot')}" are not show times (0 to 253000 ms).`);
      return;
    }
  }
  const pointer = Module._malloc(bytes.length);
  if (!pointer) {
    fail("The demo's data does not fit in the browser's memory.");
    return;
  }
  Module.HEAPU8.set(bytes, pointer);
  const result = Module.ccall('quorvel_play', 'number', ['number', 'number'], [pointer, bytes.length]);
  Module._free(pointer);
  if (result === 2) fail(quorvel.messages.at(-1) || 'This browser cannot show the demo: it offers no WebGL.');
  else if (result !== 0) fail(quorvel.messages.at(-1) || "The demo's data (data.vfs) is damaged.");
}

const Module = window.Module = {
  canvas: $('canvas'),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onShowMessage: (text) => showMessage(text.trim()),
  onShowEvent(name, value) {
    if (name === 'ready') {
      setState('ready');
      if (params.has('autostart') || params.has('snapshot')) startShow();
      else showStart();
    } else if (name === 'started') {
      $('loading').hidden = true;
      setState('playing');
      $('canvas').focus();
    } else if (name === 'snapshot') {
      // Read within the frame's own callback: the drawing buffer still holds it.
      quorvel.shots[value] = $('canvas').toDataURL('image/png');
    } else if (name === 'ended') {
      setState('ended');
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      showStart();
    } else if (name === 'data-missing') {
      fail("The demo's data (data.vfs) holds none of the show's files.");
    }
  },
  onAbort: (what) => fail(`The demo stopped: ${what}`),
};

$('choices').addEventListener('submit', (event) => {
  event.preventDefault();
  wakeAudio();
  startShow();
});
if (!webGlAvailable()) fail('This browser cannot show the demo: it offers no WebGL.');
})();
