# quelmor_layer(<folder> DEPENDS <targets...>)
#
# Builds every .cpp of a top-level folder (and its sub-folders) into the static
# library quelmor_<folder>. A folder without sources yet becomes an interface
# library, so the dependency chain stays whole while the program grows.
function(quelmor_layer folder)
    cmake_parse_arguments(LAYER "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
    set(target quelmor_${folder})
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${LAYER_DEPENDS})
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${LAYER_DEPENDS})
    endif()
endfunction()
