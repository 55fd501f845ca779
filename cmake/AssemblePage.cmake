# Writes OUTPUT: the page SHELL with its parts taken in. Each line
#   <link rel="stylesheet" href="styles/x.css">  becomes a <style> element holding x.css,
#   <script src="scripts/y.js"></script>         becomes a <script> element holding y.js;
# parts linked on consecutive lines share one element. Paths are relative to
# the shell, so the shell also opens as it is, part by part, for development.
file(READ ${SHELL} page)
get_filename_component(shell_dir ${SHELL} DIRECTORY)

function(take_in tag_regex open close)
  string(REGEX MATCHALL "${tag_regex}" tags "${page}")
  foreach(tag IN LISTS tags)
    string(REGEX REPLACE "${tag_regex}" "\\1" part "${tag}")
    file(READ ${shell_dir}/${part} text)
    string(FIND "${text}" "${close}" closes)
    if(NOT closes EQUAL -1)
      message(FATAL_ERROR "${part} holds \"${close}\", which would end its element early")
    endif()
    if(NOT text MATCHES "\n$")
      string(APPEND text "\n")
    endif()
    string(REPLACE "${tag}" "${open}\n${text}${close}" page "${page}")
  endforeach()
  string(REPLACE "${close}\n${open}\n" "" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

take_in("<link rel=\"stylesheet\" href=\"([^\"]+)\">" "<style>" "</style>")
take_in("<script src=\"([^\"]+)\"></script>" "<script>" "</script>")
file(WRITE ${OUTPUT} "${page}")
