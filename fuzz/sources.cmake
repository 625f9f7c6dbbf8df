# The readers the fuzz targets reach and what they need: only the plain C++ parts of each
# subsystem, no window. Used by the libFuzzer build (fuzz/CMakeLists.txt) and by the replay of the
# seeds and regressions in the ordinary build (tests/CMakeLists.txt), so that a list that misses a
# source fails the ordinary build, not only the fuzz run.
set(src ${CMAKE_SOURCE_DIR}/src)
set(HARDNESS_FUZZ_READER_SOURCES
  ${src}/platform/appfolder.cpp ${src}/platform/cp1251.cpp ${src}/platform/filechooser.cpp
  ${src}/platform/filestore.cpp ${src}/platform/imagefiles.cpp ${src}/platform/numberformat.cpp
  ${src}/data/archive.cpp ${src}/data/chartmath.cpp ${src}/data/conversiontable.cpp
  ${src}/data/records.cpp ${src}/data/results.cpp ${src}/data/statistics.cpp
  ${src}/data/journal.cpp ${src}/data/csvtext.cpp ${src}/data/particulars.cpp
  ${src}/calibration/loadtables.cpp
  ${src}/shell/rulersettings.cpp
  ${src}/measure/geometry.cpp ${src}/measure/hardness.cpp ${src}/measure/ruler.cpp ${src}/data/database.cpp
  ${src}/acquisition/capturelogic.cpp ${src}/acquisition/capsave.cpp
  ${src}/acquisition/v4l2mapping.cpp ${src}/acquisition/scanner/pagebuilder.cpp
  ${src}/groups/grouprecord.cpp ${src}/groups/groopcompare.cpp ${src}/groups/groupsview.cpp
  ${src}/groups/grouptemplate.cpp ${src}/groups/hardeningdepth.cpp
  ${src}/stage/stageini.cpp ${src}/stage/stageconfig.cpp ${src}/stage/wizardlogic.cpp ${src}/stage/stageunits.cpp
  ${src}/stage/stagecontroller.cpp ${src}/stage/stagehealth.cpp ${src}/stage/stagescript.cpp
  ${src}/stage/tstandasv.cpp ${src}/stage/traverse.cpp
  ${src}/lab/labsettings.cpp ${src}/lab/labevent.cpp ${src}/lab/labqueue.cpp ${CMAKE_SOURCE_DIR}/sim/camera/benchsample.cpp
  ${src}/platform/dynamiclibrary.cpp ${src}/platform/largeimage.cpp
)
set(HARDNESS_FUZZ_READER_INCLUDES
  ${src}/platform ${src}/data ${src}/calibration ${src}/shell ${src}/acquisition
  ${src}/acquisition/scanner ${src}/groups ${src}/measure ${src}/stage ${src}/lab
  ${CMAKE_SOURCE_DIR}/sim/camera)
set(HARDNESS_FUZZ_TARGETS
  strength_cfg scale_cfg grid_data capture_cfg capture_stp database archive cvh phg msk
  stage_ini image device stage_state particulars lab_settings bench_sample traverse_keys journal
  lab_queue)
