#pragma once
// The show's files among the executable's own resources.
#include "platform/win_types.h"

constexpr char RESOURCE_TYPE_DEMO[] = "DMO";
constexpr char RESOURCE_NAME_DEMO[] = "demo";
constexpr char RESOURCE_TYPE_MUSIC[] = "MP3";
constexpr char RESOURCE_NAME_MUSIC[] = "music";
constexpr char RESOURCE_TYPE_MODULE[] = "DLL";
constexpr char MODULE_NAME_FMOD[] = "fmod.dll";
constexpr char MODULE_NAME_AVIPLUGIN[] = "aviplugin.dll";
constexpr char MODULE_NAME_BLURPLUGIN[] = "blurplugin.dll";

struct ResourceData {
    const BYTE* m_pData = nullptr;
    DWORD m_uSize = 0;
};

// The bytes of a resource, used in place; null and 0 when it is missing.
ResourceData get_resource_data(const char* type, const char* name);
