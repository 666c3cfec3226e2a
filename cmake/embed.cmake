# embed_file(<output.cpp> <symbol> <input>): writes a source file that defines
# `extern std::string_view const <symbol>` holding the bytes of <input>.
function(embed_file output symbol input)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_one.cmake"
    DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/embed_one.cmake"
    VERBATIM)
endfunction()
