# cmake -DDIR=Resources -P ResourceManifest.cmake: writes DIR/resources.manifest, one "SIZE NAME" line per
# file the build put into DIR (sorted), which the game checks at launch. Rewritten only when it changes.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(REMOVE_ITEM files resources.manifest resources.manifest.new)
list(SORT files)
set(text "")
foreach(f ${files})
  file(SIZE ${DIR}/${f} size)
  string(APPEND text "${size} ${f}\n")
endforeach()
file(WRITE ${DIR}/resources.manifest.new "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DIR}/resources.manifest.new ${DIR}/resources.manifest)
file(REMOVE ${DIR}/resources.manifest.new)
