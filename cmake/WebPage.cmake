# assemble_web_page(<output> [<shell>]) builds a single page that the server
# sends from <shell> (web/shell.html by default), the style sheets it links
# and the modules its entry module imports (cmake/AssemblePage.cmake), so
# that the page still needs no file of its own.
function(assemble_web_page output)
  set(shell ${CMAKE_SOURCE_DIR}/web/shell.html)
  if(ARGC GREATER 1)
    set(shell ${CMAKE_SOURCE_DIR}/${ARGV1})
  endif()
  file(GLOB parts CONFIGURE_DEPENDS
    ${shell}
    ${CMAKE_SOURCE_DIR}/web/styles/*.css
    ${CMAKE_SOURCE_DIR}/web/scripts/*.js)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSHELL=${shell} -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/AssemblePage.cmake
    DEPENDS ${parts} ${CMAKE_SOURCE_DIR}/cmake/AssemblePage.cmake
    VERBATIM)
endfunction()
