# Precompiled standard headers for the plain libraries.
#
# Parsing the standard library's headers is most of a typical source's
# compile time here (a 700-line source of the IDE reads about 100,000 lines of
# headers), and the checked build compiles several hundred such sources. The
# headers below are parsed once into a precompiled header that every library
# of the tree reuses. Libraries with a precompiled header of their own (the Qt
# ones) keep it; programs are left alone, as they compile position-independent
# executables, with other code-generation flags than the libraries.

# The targets of a folder and of every folder below it.
function(nv_collect_targets dir out)
  get_property(_found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    nv_collect_targets(${_sub} _below)
    list(APPEND _found ${_below})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

set(NV_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstring> <filesystem> <fstream>
  <functional> <memory> <mutex> <optional> <string> <string_view> <thread> <unordered_map>
  <vector>)

# Gives every C++ library below the folders named the shared precompiled
# header of the standard headers. The symbol visibility a library compiles
# with is part of what the header was compiled with, so each combination in
# use has a holder of its own.
function(nv_use_std_pch)
  set(_holder_source ${CMAKE_BINARY_DIR}/nvstdpch.cpp)
  if(NOT EXISTS ${_holder_source})
    file(WRITE ${_holder_source} "// Holds the shared precompiled standard headers.\n")
  endif()
  foreach(_dir ${ARGN})
    nv_collect_targets(${_dir} _targets)
    foreach(_t ${_targets})
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" OR _t MATCHES "^nvstdpch")
        continue()
      endif()
      get_target_property(_own ${_t} PRECOMPILE_HEADERS)
      get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(_moc ${_t} AUTOMOC)
      if(_own OR _reuse OR _moc)
        continue()
      endif()
      get_target_property(_preset ${_t} CXX_VISIBILITY_PRESET)
      get_target_property(_inlines ${_t} VISIBILITY_INLINES_HIDDEN)
      if(_inlines)
        set(_inlines ON)
      else()
        set(_inlines OFF)
      endif()
      set(_holder nvstdpch_${_preset}_${_inlines})
      if(NOT TARGET ${_holder})
        add_library(${_holder} OBJECT ${_holder_source})
        set_target_properties(${_holder} PROPERTIES CXX_VISIBILITY_PRESET ${_preset}
                                                    VISIBILITY_INLINES_HIDDEN ${_inlines})
        target_precompile_headers(${_holder} PRIVATE ${NV_STD_PCH_HEADERS})
      endif()
      target_precompile_headers(${_t} REUSE_FROM ${_holder})
    endforeach()
  endforeach()
endfunction()
