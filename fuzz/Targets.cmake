# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzz targets: name, the source that defines it (with the macro that picks
# it when the source defines several) and the libraries its reader lives in.
# The regression test (tests/fuzz) builds the same sources with gcc.
rollix_fuzz_target(level SOURCE targets/LevelTarget.cpp LIBS rollix_level)
rollix_fuzz_target(replay SOURCE targets/ReplayTarget.cpp LIBS rollix_level)
rollix_fuzz_target(mubdat SOURCE targets/MubDatTarget.cpp LIBS rollix_game)
foreach(format BMP JPEG PNG TGA PSP)
  string(TOLOWER ${format} lower)
  rollix_fuzz_target(picture_${lower} SOURCE targets/PictureTarget.cpp DEFINE ROLLIX_FUZZ_${format} LIBS rollix_assets)
endforeach()
rollix_fuzz_target(archive SOURCE targets/ArchiveTarget.cpp LIBS rollix_assets)
rollix_fuzz_target(records_query SOURCE targets/RecordsTarget.cpp DEFINE ROLLIX_FUZZ_QUERY LIBS rollix_records_server)
rollix_fuzz_target(records_answer SOURCE targets/RecordsTarget.cpp DEFINE ROLLIX_FUZZ_ANSWER LIBS rollix_records_server)
rollix_fuzz_target(records_upload SOURCE targets/RecordsTarget.cpp DEFINE ROLLIX_FUZZ_UPLOAD LIBS rollix_records_server)
rollix_fuzz_target(stream SOURCE targets/StreamTarget.cpp LIBS rollix_assets)
rollix_fuzz_target(texlib SOURCE targets/TextsTarget.cpp DEFINE ROLLIX_FUZZ_TEXLIB LIBS rollix_assets)
rollix_fuzz_target(language SOURCE targets/TextsTarget.cpp DEFINE ROLLIX_FUZZ_LANGUAGE LIBS rollix_assets)
rollix_fuzz_target(figure SOURCE targets/FigureTarget.cpp DEFINE ROLLIX_FUZZ_FIGURE LIBS rollix_level)
rollix_fuzz_target(figure_group SOURCE targets/FigureTarget.cpp DEFINE ROLLIX_FUZZ_GROUP LIBS rollix_level)
rollix_fuzz_target(mesh_gms SOURCE targets/MeshTarget.cpp DEFINE ROLLIX_FUZZ_GMS LIBS rollix_world)
rollix_fuzz_target(mesh_cache SOURCE targets/MeshTarget.cpp DEFINE ROLLIX_FUZZ_CACHE LIBS rollix_world)
rollix_fuzz_target(frmanim SOURCE targets/AnimSoundTarget.cpp DEFINE ROLLIX_FUZZ_FRMANIM LIBS rollix_gameplay rollix_audio)
rollix_fuzz_target(ogg SOURCE targets/AnimSoundTarget.cpp DEFINE ROLLIX_FUZZ_OGG LIBS rollix_gameplay rollix_audio)
rollix_fuzz_target(soundlib SOURCE targets/AnimSoundTarget.cpp DEFINE ROLLIX_FUZZ_SOUNDLIB LIBS rollix_gameplay rollix_audio)
rollix_fuzz_target(settings SOURCE targets/GameFilesTarget.cpp DEFINE ROLLIX_FUZZ_SETTINGS LIBS rollix_game)
rollix_fuzz_target(ghost SOURCE targets/GameFilesTarget.cpp DEFINE ROLLIX_FUZZ_GHOST LIBS rollix_game)
rollix_fuzz_target(outbox SOURCE targets/GameFilesTarget.cpp DEFINE ROLLIX_FUZZ_OUTBOX LIBS rollix_game)
