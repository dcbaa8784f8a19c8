# The code a small run executes, placed together.
#
# A run maps a program's code in 64 KB blocks around each first touch, so the functions a
# 10-file scan executes, spread over the whole of .text, made almost all of its 8 MB
# resident. The optimised GCC build compiles each function into a section of its own
# (-ffunction-sections, cmake/Korvalin.cmake), and korvalin_order_code links the sections
# listed in a file (one name a line, written by scripts/make-code-order) into an output
# section before .text, through a linker script that GNU ld inserts into its default one.
# Sections the list names but the link lacks are ignored; code it leaves out only stays
# where it was. The link also writes its map beside the program (PROGRAM.map), which
# scripts/make-code-order reads to find each executed function's section.
function(korvalin_order_code target list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}")
  file(STRINGS "${list}" lSections REGEX "^\\.text\\.[A-Za-z0-9_.$]+$")
  set(lScript "SECTIONS\n{\n  .text.start_order :\n  {\n")
  foreach(lSection IN LISTS lSections)
    string(APPEND lScript "    *(${lSection})\n")
  endforeach()
  string(APPEND lScript "  }\n}\nINSERT BEFORE .text;\n")
  set(lFile "${CMAKE_CURRENT_BINARY_DIR}/${target}.code-order.ld")
  file(CONFIGURE OUTPUT "${lFile}" CONTENT "${lScript}" @ONLY)
  target_link_options(${target} PRIVATE "LINKER:-T,${lFile}" "LINKER:-Map,$<TARGET_FILE:${target}>.map")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${lFile}")
endfunction()
