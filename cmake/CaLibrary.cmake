# ca_library(<name> FOLDER <folder> SOURCES <files...> [QT] [LINKS <libraries...>] [PRIVATE_LINKS <libraries...>])
#
# One folder of src/ is one library, and a library shows only its own headers: its include root
# ${CMAKE_BINARY_DIR}/include/<folder> holds nothing but a link <folder> to the folder's sources, so that
# "<folder>/Header.h" is found by the library itself and by whatever links it (directly or through a
# library above), and by nothing else. A file that includes a header of a library its own does not link
# fails to compile. LINKS are the libraries below it whose headers its own headers use; PRIVATE_LINKS
# the ones only its sources use. Only a library marked QT runs the toolkit's code generators (moc, rcc);
# one without it gets no Qt from a library below it either, so its "no Qt" is checked by the build.
function(ca_library name)
  cmake_parse_arguments(ARG "QT" "FOLDER" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT ARG_FOLDER OR NOT ARG_SOURCES OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ca_library(${name}): FOLDER and SOURCES are needed; unknown: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  ca_include_root(root ${ARG_FOLDER} ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  if(NOT ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  endif()
endfunction()

# ca_include_root(<variable> <folder> <source folder>): makes ${CMAKE_BINARY_DIR}/include/<folder> with
# the one link <folder> -> <source folder> in it, and sets <variable> to it.
function(ca_include_root variable folder source)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  set(${variable} ${root} PARENT_SCOPE)
endfunction()
