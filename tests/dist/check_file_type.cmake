# Builds a MIME database from the installed type alone, as the desktop does from all of them, and
# checks that it knows .sft files by name and by their first bytes.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(COPY ${PREFIX}/share/mime/packages DESTINATION ${OUT}/mime)
set(ENV{XDG_DATA_HOME} ${OUT})  # where the tool would look for the database made here
execute_process(COMMAND ${UPDATE_MIME_DATABASE} ${OUT}/mime RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "update-mime-database refused the type: ${output}")
endif()
file(STRINGS ${OUT}/mime/types types)
file(STRINGS ${OUT}/mime/globs2 globs)
file(READ ${OUT}/mime/magic magic HEX)
if(NOT types STREQUAL "application/x-lucasarts-sft")
  message(SEND_ERROR "types: ${types}")
endif()
if(NOT "50:application/x-lucasarts-sft:*.sft" IN_LIST globs)
  message(SEND_ERROR "globs2: ${globs}")
endif()
string(HEX "application/x-lucasarts-sft" type)
string(HEX "SFNT" magicBytes)
string(FIND "${magic}" "${type}" atType)
string(FIND "${magic}" "3e303d0004${magicBytes}" atBytes)  # ">0=", a two-byte length, the bytes
if(atType EQUAL -1 OR atBytes EQUAL -1)
  message(SEND_ERROR "the magic does not find the type by SFNT at offset 0: ${magic}")
endif()
