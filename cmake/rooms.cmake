# Rooms: one library per part of the code, each seeing only the rooms it
# declares. A room's headers are reached through a folder of links in the
# build tree (build/rooms/<target>/) that holds the room's own folders and
# nothing else, so an include of a room that was not declared as a
# dependency fails to compile, and a call into one fails to link in the
# executables that leave that room out.
#
# fivekeys_room(TARGET FOLDERS folder... [SOURCES file...] [EXCLUDE file...] [FILES file...] [USES target...] [PRIVATE_USES target...])
#   FOLDERS: source folders (relative to the repository) whose .cpp files
#            make the room and whose headers it shows;
#   SOURCES: the room's sources, where not all of its folders' .cpp files;
#   EXCLUDE: sources of its folders that belong to another room;
#   FILES:   single headers the room shows (for the log, which the
#            services share with the engine);
#   USES:    rooms whose headers this room's headers need (PUBLIC);
#   PRIVATE_USES: rooms only this room's sources need.
#
# Rooms are object libraries: every component registers itself from a
# static initialiser, and an archive would drop those objects. An object
# library's objects reach only the targets that link it directly, so an
# executable names every room it is made of (fivekeys_link_rooms).
function(fivekeys_room target)
  cmake_parse_arguments(ROOM "" "" "FOLDERS;FILES;SOURCES;EXCLUDE;USES;PRIVATE_USES" ${ARGN})
  set(view "${CMAKE_BINARY_DIR}/rooms/${target}")
  set(sources ${ROOM_SOURCES})
  foreach(item ${ROOM_FOLDERS} ${ROOM_FILES})
    get_filename_component(parent "${view}/${item}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${view}/${item}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${item}" "${view}/${item}" SYMBOLIC)
    endif()
  endforeach()
  # Without SOURCES, a room is every .cpp file of its folders.
  foreach(folder ${ROOM_FOLDERS})
    if(ROOM_SOURCES)
      break()
    endif()
    file(GLOB folder_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  foreach(file ${ROOM_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${file}")
  endforeach()
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PUBLIC "${view}")
  target_link_libraries(${target} PUBLIC ${ROOM_USES} PRIVATE ${ROOM_PRIVATE_USES})
endfunction()

# fivekeys_link_rooms(TARGET room...): links the rooms' objects into TARGET.
function(fivekeys_link_rooms target)
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
