# embed_files(<target> <file>...) turns each file into a C++ byte array at build time.
# For web/index.html the generated symbol is razorezi::embedded::web_index_html,
# declared in the generated header "embedded/web_index_html.hpp".
function(embed_files target)
  set(out_dir ${CMAKE_BINARY_DIR}/embedded)
  set(sources)
  foreach(rel IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER ${rel} symbol)
    set(src ${CMAKE_SOURCE_DIR}/${rel})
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
