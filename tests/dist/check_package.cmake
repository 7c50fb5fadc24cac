# Makes the Debian package as `cpack -G DEB` in the build folder does, and checks its control
# fields (the libraries found by dpkg-shlibdeps among them and Qt's platform plugins, which it
# cannot find), that it holds the installed tree and that lintian finds no error in it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB packages ${OUT}/kerravel_${VERSION}_*.deb)
list(LENGTH packages count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages named kerravel_${VERSION}_ARCH.deb:\n${output}")
endif()

execute_process(COMMAND ${DPKG_DEB} --field ${packages} Package Version Section Maintainer Depends
                RESULT_VARIABLE result OUTPUT_VARIABLE fields ERROR_VARIABLE fields)
foreach(pattern "\nPackage: kerravel\n" "\nVersion: ${VERSION}\n" "\nSection: graphics\n"
                "\nMaintainer: [^<\n]+ <[^>\n]+@[^>\n]+>\n" "\nDepends: [^\n]*libc6 " "\nDepends: [^\n]*libqt6widgets6 "
                "\nDepends: ([^\n]*, )?qt6-qpa-plugins( \\(|,|\n)")
  if(NOT "\n${fields}" MATCHES "${pattern}")
    message(SEND_ERROR "the control fields do not match '${pattern}':\n${fields}")
  endif()
endforeach()

# Files only; every one root's, the programs executable.
execute_process(COMMAND ${DPKG_DEB} --contents ${packages} RESULT_VARIABLE result OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing)
string(REPLACE "\n" ";" rows "${listing}")
set(found)
foreach(row IN LISTS rows)
  if(row MATCHES "^-([rwx-]+) ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ \\./usr/(.+)$")
    set(mode ${CMAKE_MATCH_1})
    set(owner ${CMAKE_MATCH_2})
    set(path ${CMAKE_MATCH_3})
    list(APPEND found ${path})
    if(NOT owner STREQUAL "root/root")
      message(SEND_ERROR "${path} belongs to ${owner}")
    endif()
    if(path MATCHES "^bin/" AND NOT mode STREQUAL "rwxr-xr-x")
      message(SEND_ERROR "${path} is not executable: ${mode}")
    endif()
  elseif(NOT row MATCHES "^d" AND NOT row STREQUAL "")
    message(SEND_ERROR "the package holds something else than files and folders under /usr: ${row}")
  endif()
endforeach()
list(SORT found)
kerravel_compare_files("${packages}" "${found}")

# Lintian's errors are failures; its warnings and hints are left to judgement.
execute_process(COMMAND ${LINTIAN} ${packages} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR "\n${output}" MATCHES "\nE: ")
  message(SEND_ERROR "lintian: exit status ${result}\n${output}")
endif()
