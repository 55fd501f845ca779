# embed_files(<target> <file>...) turns each file into a C++ byte array at build time.
# A file is named relative to the source tree, or absolutely inside the build
# tree when the build makes it. For web/index.html (either way) the generated
# symbol is razorezi::embedded::web_index_html, declared in the generated
# header "embedded/web_index_html.hpp".
function(embed_files target)
  set(out_dir ${CMAKE_BINARY_DIR}/embedded)
  set(sources)
  foreach(file IN LISTS ARGN)
    if(IS_ABSOLUTE ${file})
      set(src ${file})
      file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${file})
    else()
      set(src ${CMAKE_SOURCE_DIR}/${file})
      set(rel ${file})
    endif()
    string(MAKE_C_IDENTIFIER ${rel} symbol)
    set(cpp ${out_dir}/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${cpp} ${out_dir}/embedded/${symbol}.hpp
      COMMAND ${CMAKE_COMMAND} -DINPUT=${src} -DSYMBOL=${symbol} -DOUT_DIR=${out_dir}
              -P ${CMAKE_SOURCE_DIR}/cmake/EmbedOne.cmake
      DEPENDS ${src} ${CMAKE_SOURCE_DIR}/cmake/EmbedOne.cmake
      VERBATIM)
    list(APPEND sources ${cpp})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
