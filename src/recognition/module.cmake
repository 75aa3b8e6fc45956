# The division table address recognition reads, compiled in: the program never needs a network.
qt_add_resources(corvane_recognition "divisions" PREFIX "/divisions" BASE ${CMAKE_CURRENT_LIST_DIR}
                 FILES ${CMAKE_CURRENT_LIST_DIR}/divisions.txt)
