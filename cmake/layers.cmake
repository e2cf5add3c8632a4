# One static library per folder of src/, and the direction between them
# kept by the build. A library's sources, and everything that links it, see
# the headers of its own folder and of the libraries it links (directly or
# through them), and no others: an include against the direction of the
# layers, by its folder's name ("draw/round.hpp", as every include here
# is written), does not compile.
#
# An include by a path that climbs ("../draw/round.hpp") would reach the
# file anyway, so every source is checked for one before it compiles
# (check_includes.cmake). And a hand-written declaration of a function of
# a higher layer would link in the program, which has every library: each
# library is linked whole, with only what it depends on, into a program of
# its own (<library>_links), so that such a reference fails the build.
#
# The folders are not handed to the compiler as src/: each library
# publishes its own headers through a directory of the build tree,
# layers/<library>/<folder>/, of links to them (one folder's headers only,
# so that src/runtime does not publish its sdl/ and headless/ folders).
#
#   tamberlo_layer(<library> <folder under src> [DEPENDS <libraries>...] [EXCLUDE <files>...])
function(tamberlo_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 L "" "" "DEPENDS;EXCLUDE")
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(x IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${dir}/${x})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.hpp)

  set(published ${PROJECT_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${published})
  file(MAKE_DIRECTORY ${published}/${folder})
  foreach(h IN LISTS headers)
    cmake_path(GET h FILENAME file)
    file(CREATE_LINK ${h} ${published}/${folder}/${file} SYMBOLIC)
  endforeach()

  set(stamp ${PROJECT_BINARY_DIR}/layers/${name}.includes)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${sources};${headers}" -DSTAMP=${stamp}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${sources} ${headers} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})

  add_library(${name} STATIC ${sources})
  add_dependencies(${name} ${name}_includes)
  target_include_directories(${name} PUBLIC ${published})
  target_link_libraries(${name} PRIVATE tamberlo_warnings PUBLIC ${L_DEPENDS})

  if(sources)
    add_executable(${name}_links ${PROJECT_SOURCE_DIR}/cmake/links_main.cpp)
    target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" ${L_DEPENDS})
  endif()
endfunction()
