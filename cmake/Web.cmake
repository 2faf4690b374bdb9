# The browser build, configured by `emcmake cmake` (scripts/web does it): WebAssembly on WebGL 1.
# The window, GL context, clock and sound are the browser's (platform/web/); zlib, libpng,
# libjpeg-turbo and mpg123 are Debian's sources built for WebAssembly by scripts/web and found
# through pkg-config (EM_PKG_CONFIG_PATH) and CMAKE_PREFIX_PATH. Emscripten's ports download at
# build time and are never used.

# The toolchain looks for libraries inside its own sysroot only; the built ones live beside it.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

find_package(PkgConfig REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
target_link_libraries(ZLIB::ZLIB INTERFACE PkgConfig::ZLIB)

# GL's types and enums as emscripten ships them, and the few SDL calls the shared platform
# files make, answered by the browser.
add_library(quorvel_web_system INTERFACE)
target_include_directories(quorvel_web_system INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../platform/web/sdl_subset)
set(QUORVEL_SYSTEM_LIBRARIES quorvel_web_system)

# The page, its script and style, and data.vfs beside the program: one folder for any static
# web host.
set(QUORVEL_WEB_SITE ${CMAKE_BINARY_DIR}/site)

function(quorvel_web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${QUORVEL_WEB_SITE})
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    # The shader renderer draws from client-side arrays, as ES 2 allows; WebGL needs them in
    # buffers, which emscripten fills at each draw.
    -sFULL_ES2=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall
    -sFORCE_FILESYSTEM=1)
  file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
  set(copied)
  foreach(file ${page_files})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${QUORVEL_WEB_SITE}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${file} ${QUORVEL_WEB_SITE}/${name}
                       DEPENDS ${file})
    list(APPEND copied ${QUORVEL_WEB_SITE}/${name})
  endforeach()
  add_custom_target(${target}_page ALL DEPENDS ${copied})
endfunction()
