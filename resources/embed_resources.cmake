# Writes a C++ source holding the bytes of every PNG given, and the resource
# table that lists them. Run at build time:
#   cmake -DOUTPUT=<file.cpp> -DINPUTS=<png>|<png>|... -P embed_resources.cmake
#
# File names give the table entries: bitmap_<id>.png is a bitmap,
# icon_<id>.png a 16-pixel icon and icon_<id>_<size>.png an icon of that size.

string(REPLACE "|" ";" inputs "${INPUTS}")
list(SORT inputs)

# CMake's regular expressions have no {n} repetition: spell out a line's worth.
string(REPEAT "0x..," 32 line_of_bytes)

set(arrays "")
set(entries "")
set(count 0)
foreach(png IN LISTS inputs)
    get_filename_component(name "${png}" NAME_WE)
    if(name MATCHES "^bitmap_([0-9]+)$")
        set(id ${CMAKE_MATCH_1})
        set(pixel_size 0)
    elseif(name MATCHES "^icon_([0-9]+)_([0-9]+)$")
        set(id ${CMAKE_MATCH_1})
        set(pixel_size ${CMAKE_MATCH_2})
    elseif(name MATCHES "^icon_([0-9]+)$")
        set(id ${CMAKE_MATCH_1})
        set(pixel_size 16)
    else()
        message(FATAL_ERROR "${png}: resource names are bitmap_<id>.png, icon_<id>.png or icon_<id>_<size>.png")
    endif()

    file(READ "${png}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # 32 bytes to a line keeps the generated file readable in a diff tool.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(${line_of_bytes})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "const unsigned char k_${name}[${size}] = {\n    ${bytes}\n};\n\n")
    string(APPEND entries "    {${id}, ${size}, k_${name}, ${pixel_size}},\n")
    math(EXPR count "${count} + 1")
endforeach()

if(count EQUAL 0)
    message(FATAL_ERROR "no resources to embed")
endif()

set(content "// Generated from resources/*.png by embed_resources.cmake; do not edit.\n")
string(APPEND content "#include \"resources/embedded_resource_table.h\"\n\nnamespace {\n\n${arrays}}  // namespace\n\n")
string(APPEND content "extern const EmbeddedResource kEmbeddedResources[] = {\n${entries}};\n")
string(APPEND content "extern const int kEmbeddedResourceCount = ${count};\n")

file(WRITE "${OUTPUT}" "${content}")
