# assemble_web_page(<output>) builds the single page that the server sends
# from web/shell.html, the style sheets it links and the modules its entry module imports
# (cmake/AssemblePage.cmake), so that the page still needs no file of its own.
function(assemble_web_page output)
  file(GLOB parts CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/shell.html
    ${CMAKE_SOURCE_DIR}/web/styles/*.css
    ${CMAKE_SOURCE_DIR}/web/scripts/*.js)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSHELL=${CMAKE_SOURCE_DIR}/web/shell.html -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/AssemblePage.cmake
    DEPENDS ${parts} ${CMAKE_SOURCE_DIR}/cmake/AssemblePage.cmake
    VERBATIM)
endfunction()
