/* A Weston module for the Wayland test. Weston's headless backend has no input devices and
 * so offers no wl_seat, and SDL 2.26's Wayland driver crashes while it starts without one:
 * this gives the compositor a seat (no pointer, no keyboard), as Weston's own tests give
 * theirs one. Once the compositor's loop runs, it creates the file named by
 * QUORVEL_WESTON_READY, so the test starts its clients only when the socket takes them.
 *
 * Loaded with: weston --backend=headless-backend.so --modules=/path/to/this.so */

#include <libweston/libweston.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

/* Exported by libweston for its backends; declared in a header it does not install. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor, const char *name);
void weston_seat_release(struct weston_seat *seat);

static struct weston_seat seat;
static struct wl_listener compositorDestroyed;

static void releaseSeat(struct wl_listener *listener, void *data) {
    (void)listener;
    (void)data;
    weston_seat_release(&seat);
}

static void announceReady(void *data) {
    (void)data;
    const char *path = getenv("QUORVEL_WESTON_READY");
    if (!path) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
    (void)argc;
    (void)argv;
    weston_seat_init(&seat, compositor, "default");
    compositorDestroyed.notify = releaseSeat;
    wl_signal_add(&compositor->destroy_signal, &compositorDestroyed);
    /* Idle callbacks run from the event loop, after start-up has made the socket listen. */
    wl_event_loop_add_idle(wl_display_get_event_loop(compositor->wl_display), announceReady, NULL);
    return 0;
}
