// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A mesh file's bytes (".gms": a figure-group file holding only a mesh
// block), read into a mesh: the outline, triangulated and subdivided. The
// archive's mesh files come through TMesh::LoadMeshFile, which calls it.
#pragma once

#include <string>

class TByteReader;
class TMesh;

// False when the file holds anything but one mesh block or is damaged.
bool ReadMeshFile(TMesh& mesh, TByteReader& in, const std::string& name);
