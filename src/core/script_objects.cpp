/*
 * Holds the live table of script-object functions, which starts with defaults that find nothing
 * and do nothing. ScriptObjects_Set replaces it whole, with no merging of defaults, and updates
 * the member-read guard to match.
 */
#include "core/script_objects.h"

namespace {

constexpr ScriptObjects kDefault = {
    .isFunction = [](VXObjectBase*) { return false; },
    .isCallable = [](const RValue*) { return false; },
    .getProperty = [](VXObjectBase*, RValue*, const char*) {},
    .call = [](VXObjectBase*, RValue*, RValue*, int, RValue*) { return 1; },
    .toNumber = [](RValue*, const RValue*) {},
    .findSlot = [](VXObjectBase*, int32_t) -> RValue* { return nullptr; },
    .getSlot = [](VXObjectBase*, int32_t) -> RValue* { return nullptr; },
    .isAccessor = [](const RValue*) { return false; },
    .callGetter = [](VXObjectBase*, RValue*, RValue*) {},
    .callSetter = [](VXObjectBase*, RValue*, RValue*) {},
    .builtinMethod = [](RValue*, const char*) {},
    .initBuiltins = [] {},
    .initResources = [] {},
    .addInstanceMembers = [](VXObjectBase*) {},
    .plainFindSlot = nullptr,
};

}  // namespace

ScriptObjects g_ScriptObjects = kDefault;
uint8_t g_MemberReadGuard = kMemberReadsForeignSlots;

const ScriptObjects& ScriptObjects_Default() { return kDefault; }
void ScriptObjects_Set(const ScriptObjects& objects) {
  g_ScriptObjects = objects;
  // The foreign-slots bit is cleared only when findSlot is the same function as a non-null
  // plainFindSlot; the guard's other bits are kept.
  const bool own = objects.plainFindSlot && objects.findSlot == objects.plainFindSlot;
  g_MemberReadGuard = static_cast<uint8_t>((g_MemberReadGuard & ~kMemberReadsForeignSlots) | (own ? 0 : kMemberReadsForeignSlots));
}
