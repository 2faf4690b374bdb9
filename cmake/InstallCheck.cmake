# Checks an install of a finished build tree, as a test (cmake -P):
#   -DBUILD_DIR=<build tree>  -DWORK_DIR=<scratch folder, emptied first>
#   [-DDESKTOP_FILE_VALIDATE=<desktop-file-validate>]
#
# Installs into a scratch prefix and checks that exactly the player, its archive, the desktop
# entry and the icons are there; moves the prefix elsewhere, since the program finds its
# archive from its own folder; then plays a headless snapshot from an empty folder (it must
# find the installed archive) and from a folder with a broken data.vfs (the working folder
# comes first, so that one must be refused by name).

foreach(var BUILD_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "InstallCheck.cmake needs -D${var}=...")
  endif()
endforeach()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/empty" "${WORK_DIR}/broken")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE installed RELATIVE "${WORK_DIR}/prefix" "${WORK_DIR}/prefix/*")
list(SORT installed)
set(expected
    bin/quorvel
    share/applications/quorvel.desktop
    share/icons/hicolor/256x256/apps/quorvel.png
    share/icons/hicolor/48x48/apps/quorvel.png
    share/quorvel/data.vfs)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed_lines "${installed}")
  fail("the install holds other files than the player's:\n  ${installed_lines}")
endif()

# PNG: the IHDR chunk's width and height are the big-endian words at bytes 16 and 20.
foreach(size 48 256)
  file(READ "${WORK_DIR}/prefix/share/icons/hicolor/${size}x${size}/apps/quorvel.png" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 16 dimensions)
  math(EXPR word "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" word "${word}")
  string(LENGTH "${word}" length)
  math(EXPR padding "8 - ${length}")
  string(REPEAT "0" ${padding} zeros)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL "${zeros}${word}${zeros}${word}")
    fail("the ${size}x${size} icon is not a PNG of that size (header ${header})")
  endif()
endforeach()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${WORK_DIR}/prefix/share/applications/quorvel.desktop"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("desktop-file-validate refuses the desktop entry:\n${output}")
  endif()
endif()

file(RENAME "${WORK_DIR}/prefix" "${WORK_DIR}/moved")
set(program "${WORK_DIR}/moved/bin/quorvel")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)

execute_process(COMMAND "${program}" --snapshot 1000 --out shots --resolution 640x480
                WORKING_DIRECTORY "${WORK_DIR}/empty" TIMEOUT 300
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK_DIR}/empty/shots/shot-1000.png")
  fail("the installed program, run from an empty folder, did not play from its installed archive "
       "(exit ${status}):\n${output}")
endif()

file(WRITE "${WORK_DIR}/broken/data.vfs" "not an archive")
execute_process(COMMAND "${program}" --snapshot 1000 --out shots --resolution 640x480
                WORKING_DIRECTORY "${WORK_DIR}/broken" TIMEOUT 300
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0 OR NOT output MATCHES "\"data\\.vfs\"")
  fail("with a data.vfs in the working folder the installed program should have used that one "
       "and refused it (exit ${status}):\n${output}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
