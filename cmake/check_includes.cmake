# Fails when a source includes a file by a path that climbs ("../") or
# starts at the root: such an include reaches past the layers' published
# headers, so the direction between the libraries would hold in name only.
#
#   cmake -DFILES=<file;file...> [-DSTAMP=<file>] -P check_includes.cmake
set(bad "")
foreach(f IN LISTS FILES)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
      set(target "${CMAKE_MATCH_1}")
      if(target MATCHES "(^|/)\\.\\.(/|$)" OR target MATCHES "^/")
        string(APPEND bad "\n  ${f}: #include \"${target}\"")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "includes that climb out of the layers' headers (name the header by its folder, as \"draw/round.hpp\"):${bad}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
