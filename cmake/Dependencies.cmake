# Every dependency is a Debian package; nothing is fetched at build time.
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)

# wxWidgets: the core and the engine link the base library only, the windows
# link the GUI library too. Both are compiled with the same flags so that
# every translation unit sees the same wx configuration.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
set(QV_WX_BASE_LIBRARIES ${wxWidgets_LIBRARIES})
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
set(QV_WX_GUI_LIBRARIES ${wxWidgets_LIBRARIES})

set(_qv_wx_defs ${wxWidgets_DEFINITIONS})
list(REMOVE_ITEM _qv_wx_defs "wxUSE_GUI=0")

add_library(qv_wx_base INTERFACE)
target_include_directories(qv_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(qv_wx_base INTERFACE ${_qv_wx_defs})
target_link_libraries(qv_wx_base INTERFACE ${QV_WX_BASE_LIBRARIES} Threads::Threads)

add_library(qv_wx_gui INTERFACE)
target_link_libraries(qv_wx_gui INTERFACE qv_wx_base ${QV_WX_GUI_LIBRARIES})

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
