// SPDX-FileCopyrightText: The Rollix developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlDrivers.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

// Names are gathered during the walk and opened only after it ends. RTLD_NOLOAD means dlopen only
// returns objects already loaded and never loads a new one. RTLD_NODELETE keeps each of them
// mapped after its last dlclose.
void KeepGlDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // dlpi_name may be null; the empty name that replaces it matches neither pattern.
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos || name.find("libgallium") != std::string::npos)
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& name : drivers)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
