/*
 * Looks a resource up in the running executable and returns a pointer to its loaded bytes, so the
 * caller has nothing to free.
 */
#include "launcher/resources.h"

#include "platform/resources.h"

ResourceData get_resource_data(const char* type, const char* name)
{
    HRSRC resource = FindResourceA(nullptr, name, type);
    if (!resource)
        return ResourceData();
    const void* data = LockResource(LoadResource(nullptr, resource));
    if (!data)
        return ResourceData();
    return ResourceData{static_cast<const BYTE*>(data), SizeofResource(nullptr, resource)};
}
