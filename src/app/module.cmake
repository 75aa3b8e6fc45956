# The main window's pictures, compiled in.
file(GLOB corvane_art CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_LIST_DIR}/art/*.png ${CMAKE_CURRENT_LIST_DIR}/art/*.jpg)
qt_add_resources(corvane_app "art" PREFIX "/" BASE ${CMAKE_CURRENT_LIST_DIR} FILES ${corvane_art})
# The packaged desktop entry, which the entries the program writes at start-up are made from.
qt_add_resources(corvane_app "packaging" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}
                 FILES ${CMAKE_SOURCE_DIR}/packaging/corvane.desktop)

# Shipped beside the program: the help document, which tells the version, and the icon its
# desktop entry names. Deferred because the program's target is made after the modules are read.
configure_file(${CMAKE_SOURCE_DIR}/help/使用帮助.html ${CMAKE_BINARY_DIR}/help/使用帮助.html @ONLY)
function(corvane_ship_beside_program)
  add_custom_command(TARGET corvane POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/help/images $<TARGET_FILE_DIR:corvane>/help/images
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/src/app/art/corvane.png
              $<TARGET_FILE_DIR:corvane>/corvane.png
      VERBATIM)
endfunction()
cmake_language(DEFER CALL corvane_ship_beside_program)

# The version the program tells (--version, the help document) is the package's.
target_compile_definitions(corvane_app PRIVATE CORVANE_VERSION="${PROJECT_VERSION}")
