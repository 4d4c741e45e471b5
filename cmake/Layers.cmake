# Each folder of the code is one library, a layer, that may use only the layers below it.
# tlk_layer(TARGET [USES layer...]) links TARGET to the layers it uses and records which
# folders its sources may include from: its own and those of the layers it uses, with
# theirs in turn. The tlk_layers step checks every #include of the tree against that
# record before anything compiles, so that a wrong include fails the build; the links
# make a wrong call fail to link. A folder's detail/ headers are its own: no other
# folder includes them.
set(TLK_LAYER_RULES ${PROJECT_BINARY_DIR}/layers.txt)
file(WRITE ${TLK_LAYER_RULES} "")

add_custom_target(tlk_layers ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DRULES=${TLK_LAYER_RULES}
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking that each folder includes only from the layers it uses"
  VERBATIM)

function(tlk_layer target)
  cmake_parse_arguments(LAYER "" "" "USES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(allowed ${folder})
  foreach(used IN LISTS LAYER_USES)
    get_target_property(below ${used} TLK_LAYER_ALLOWED)
    if(NOT below)
      message(FATAL_ERROR "${target} uses ${used}, which is not a layer declared before it")
    endif()
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${LAYER_USES})
  else()
    target_link_libraries(${target} PUBLIC ${LAYER_USES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    add_dependencies(${target} tlk_layers)
  endif()
  set_target_properties(${target} PROPERTIES TLK_LAYER_ALLOWED "${allowed}")
  list(JOIN allowed " " line)
  file(APPEND ${TLK_LAYER_RULES} "${folder}: ${line}\n")
endfunction()
