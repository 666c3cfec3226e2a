# embed_page(<output.cpp> <page_dir> [BUILD_IN <dir>] [DEPENDS files...]):
# generates the table of embedded page files from <page_dir>, after running
# the page's own build in <dir> when given.
function(embed_page output page_dir)
  cmake_parse_arguments(ARG "" "BUILD_IN" "DEPENDS" ${ARGN})
  set(build_step)
  if(ARG_BUILD_IN)
    set(build_step COMMAND ${CMAKE_COMMAND} -E env TESS_PAGE_OUT_DIR=${page_dir}
      ${CMAKE_COMMAND} -E chdir ${ARG_BUILD_IN} npm run build)
  endif()
  add_custom_command(
    OUTPUT "${output}"
    ${build_step}
    COMMAND tess-embed-page "${page_dir}" "${output}"
    DEPENDS tess-embed-page ${ARG_DEPENDS}
    COMMENT "Embedding the page from ${page_dir}"
    VERBATIM)
endfunction()
