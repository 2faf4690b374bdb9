# Sanitized builds only.
#
# clang 14's sanitizer runtime records the thread-local blocks that glibc allocates on demand
# for libraries loaded with dlopen, and guesses each block's bounds: a block that starts 16
# bytes into a page is taken for the glibc 2.19 layout and its "header" (really the bytes of
# a neighbouring heap chunk) is read as its start and size. glibc 2.36 allocates these blocks
# with malloc, so the guess depends on where the heap happens to be, which moves with the
# size of the environment: on some machines, or only under ctest, the leak check at exit
# then scans a bogus range and its tracer crashes. Mesa's llvmpipe driver is loaded with
# dlopen and brings libLLVM, whose thread_local variables live in exactly such blocks.
#
# Libraries named at link time are loaded at start-up, and glibc places their thread-local
# data in the static TLS block, whose bounds the runtime knows exactly. So every sanitized
# executable is linked with those of the GL driver's libraries that carry general-dynamic
# TLS; the guess is then never made for them.

function(quorvel_find_driver_tls_libraries out_var)
  find_program(QUORVEL_READELF NAMES readelf llvm-readelf-14)
  set(dirs /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /lib /usr/lib)
  find_file(QUORVEL_GL_DRIVER swrast_dri.so
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(NOT QUORVEL_READELF OR NOT QUORVEL_GL_DRIVER)
    message(STATUS "Sanitized build: no Mesa software driver or readelf found; "
                   "its thread-local data stays dynamic")
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()

  # The driver and the vendor libraries that load it (through libglvnd, also with dlopen).
  set(pending ${QUORVEL_GL_DRIVER})
  foreach(vendor libEGL_mesa.so.0 libGLX_mesa.so.0)
    foreach(dir ${dirs})
      if(EXISTS ${dir}/${vendor})
        list(APPEND pending ${dir}/${vendor})
        break()
      endif()
    endforeach()
  endforeach()
  set(seen)
  set(result)
  while(pending)
    list(POP_FRONT pending lib)
    execute_process(COMMAND ${QUORVEL_READELF} -dW ${lib} OUTPUT_VARIABLE dynamic ERROR_QUIET)
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    foreach(entry ${needed})
      string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" name "${entry}")
      if(name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      foreach(dir ${dirs})
        if(EXISTS ${dir}/${name})
          set(path ${dir}/${name})
          list(APPEND pending ${path})
          execute_process(COMMAND ${QUORVEL_READELF} -lW ${path} OUTPUT_VARIABLE segments ERROR_QUIET)
          execute_process(COMMAND ${QUORVEL_READELF} -dW ${path} OUTPUT_VARIABLE flags ERROR_QUIET)
          # Libraries built for initial-exec TLS (STATIC_TLS) already sit in the static block.
          if(segments MATCHES "\n +TLS " AND NOT flags MATCHES "STATIC_TLS")
            list(APPEND result ${path})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  message(STATUS "Sanitized build: loading the GL driver's TLS libraries at start-up: ${result}")
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
