// JSON over json-c. The printed form is json-c's spaced form with reals as "%lf", which
// saved games and servers already hold; reading accepts any JSON object or array.
#include "files/json.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "data/math_builtin_args.h"
#include "files/files_services.h"

namespace {

// The containers being printed, outermost first: a mark that leads back into one of them
// would otherwise recurse without end.
using Path = std::vector<const void*>;

bool OnPath(const Path& path, const void* c) {
  for (const void* p : path)
    if (p == c) return true;
  return false;
}

int32_t MarkedIndex(const RValue* v) {
  return v->Kind() == VALUE_NUMBER ? int32_t(v->real) : RValue_ToInt32(v);
}

json_object* ToJSON(const RValue* v, Path& path);

// The path of the conversion in progress: a struct's members come back through
// RValue_ToJSON from the script-object runtime and continue the same path.
thread_local Path* g_ActivePath = nullptr;

json_object* MapToObject(CDS_Map* map, Path& path) {
  json_object* obj = json_object_new_object();
  path.push_back(map);
  for (CDS_MapEntry* e = map->First(); e; e = map->Next(e)) {
    std::string name;
    const char* keyText = e->key.Kind() == VALUE_STRING ? RValue_GetCString(&e->key) : nullptr;
    if (keyText) {
      name = keyText;
    } else {
      StringBuilder sb;
      RValue_ToString(&sb, &e->key);
      name = StringBuilder_Text(&sb);
      StringBuilder_Free(&sb);
    }
    json_object_object_add(obj, name.c_str(), ToJSON(&e->value, path));
  }
  path.pop_back();
  return obj;
}

json_object* ListToArray(CDS_List* list, Path& path) {
  json_object* arr = json_object_new_array();
  path.push_back(list);
  for (int32_t i = 0; i < list->Size(); ++i) json_object_array_add(arr, ToJSON(list->Get(i), path));
  path.pop_back();
  return arr;
}

json_object* ArrayToArray(const RValue* v, Path& path) {
  json_object* arr = json_object_new_array();
  const RefArray* a = v->arr;
  if (!a || OnPath(path, a)) return arr;
  path.push_back(a);
  for (int32_t r = 0; r < a->rowCount; ++r)
    for (int32_t i = 0; i < a->rows[r].length; ++i) json_object_array_add(arr, ToJSON(&a->rows[r].items[i], path));
  path.pop_back();
  return arr;
}

json_object* ToJSON(const RValue* v, Path& path) {
  if (v->kind & RVALUE_MARK_DS_MAP) {
    CDS_Map* m = DsMap_Get(MarkedIndex(v));
    return m && !OnPath(path, m) ? MapToObject(m, path) : nullptr;
  }
  if (v->kind & RVALUE_MARK_DS_LIST) {
    int32_t index = MarkedIndex(v);
    CDS_List* l = Ds_Exists(index, DS_TYPE_LIST) ? DsList_Get(index) : nullptr;
    return l && !OnPath(path, l) ? ListToArray(l, path) : nullptr;
  }
  switch (v->Kind()) {
    case VALUE_NUMBER: {
      char text[400];
      snprintf(text, sizeof text, "%lf", v->real);
      return json_object_new_double_s(v->real, text);
    }
    case VALUE_STRING: {
      const char* s = RValue_GetCString(v);
      return json_object_new_string_len(s ? s : "", s ? int(v->str->length) : 0);
    }
    case VALUE_ARRAY:
      return ArrayToArray(v, path);
    case VALUE_PTR: {
      char text[32];
      snprintf(text, sizeof text, "%p", v->ptr);
      return json_object_new_string(text);
    }
    case VALUE_INT32:
      return json_object_new_int(v->v32);
    case VALUE_INT64:
      return json_object_new_int(int32_t(uint32_t(uint64_t(v->v64))));
    case VALUE_BOOL:
      return json_object_new_boolean(v->real != 0.0);
    case VALUE_OBJECT: {
      if (!v->obj || OnPath(path, v->obj)) return nullptr;
      path.push_back(v->obj);
      json_object* o = Files_GetServices().structToJSON(v->obj);
      path.pop_back();
      return o;
    }
    default:
      return nullptr;
  }
}

int32_t ObjectToNewMap(json_object* obj);
int32_t ArrayToNewList(json_object* arr);

void FillMap(json_object* obj, CDS_Map* map) {
  json_object_object_foreach(obj, name, member) {
    if (!member) continue;
    RValue key;
    RValue_MakeString(&key, name);
    if (map->Exists(&key)) {
      // The first value of a key stays; building the nested container would leave it
      // owned by nobody.
      RValue_Free(&key);
      continue;
    }
    RValue value;
    RValue_MakeUndefined(&value);
    switch (json_object_get_type(member)) {
      case json_type_object:
        RValue_MakeReal(&value, ObjectToNewMap(member));
        value.kind |= RVALUE_MARK_DS_MAP;
        break;
      case json_type_array:
        RValue_MakeReal(&value, ArrayToNewList(member));
        value.kind |= RVALUE_MARK_DS_LIST;
        break;
      default:
        RValue_FromJSON(member, &value);
        break;
    }
    map->Add(&key, &value);
    RValue_Free(&key);
    RValue_Free(&value);
  }
}

void FillList(json_object* arr, CDS_List* list) {
  size_t n = json_object_array_length(arr);
  for (size_t i = 0; i < n; ++i) {
    json_object* element = json_object_array_get_idx(arr, i);
    RValue value;
    RValue_MakeUndefined(&value);
    switch (element ? json_object_get_type(element) : json_type_null) {
      case json_type_object:
        RValue_MakeReal(&value, ObjectToNewMap(element));
        value.kind |= RVALUE_MARK_DS_MAP;
        break;
      case json_type_array:
        RValue_MakeReal(&value, ArrayToNewList(element));
        value.kind |= RVALUE_MARK_DS_LIST;
        break;
      default:
        RValue_FromJSON(element, &value);
        break;
    }
    list->Add(&value);
    RValue_Free(&value);
  }
}

int32_t ObjectToNewMap(json_object* obj) {
  DsMutexLock lock;
  int32_t index = int32_t(DsMap_Create());
  if (CDS_Map* map = DsMap_Get(index)) FillMap(obj, map);
  return index;
}

int32_t ArrayToNewList(json_object* arr) {
  int32_t index = DsList_Create();
  if (CDS_List* list = DsList_Get(index)) FillList(arr, list);
  return index;
}

// Parses the JSON value at the start of the text with json-c's tokener. `whole`: trailing
// text other than blanks refuses it; otherwise what follows the first complete value is not
// looked at, so "{}}" is the empty object.
json_object* Parse(const char* text, size_t length, bool whole) {
  json_tokener* tok = json_tokener_new();
  if (!tok) return nullptr;
  json_object* obj = json_tokener_parse_ex(tok, text, int(length));
  if (json_tokener_get_error(tok) != json_tokener_success) {
    json_object_put(obj);
    obj = nullptr;
  } else if (whole) {
    for (size_t i = size_t(tok->char_offset); obj && i < length; ++i)
      if (!isspace(uint8_t(text[i]))) {
        json_object_put(obj);
        obj = nullptr;
      }
  }
  json_tokener_free(tok);
  return obj;
}

json_object* ParseFirst(const char* text, size_t length) { return Parse(text, length, false); }
json_object* ParseWhole(const char* text, size_t length) { return Parse(text, length, true); }

// { "default": value }, built by json-c, so the value's text can never add members.
json_object* WrapDefault(json_object* value) {
  json_object* root = json_object_new_object();
  json_object_object_add(root, "default", value);
  return root;
}

// The text read as the inside of a JSON string, escapes and all; null when it is not one
// (an unescaped quote ends the string early, and what follows it refuses the whole).
json_object* ParseAsString(const char* text, size_t length) {
  std::string quoted;
  quoted.reserve(length + 2);
  quoted.push_back('"');
  quoted.append(text, length);
  quoted.push_back('"');
  return ParseWhole(quoted.c_str(), quoted.size());
}

}  // namespace

void RValue_FromJSON(json_object* value, RValue* out) {
  if (!out) return;
  if (!value) {
    RValue_SetUndefined(out);
    return;
  }
  switch (json_object_get_type(value)) {
    case json_type_null: RValue_SetUndefined(out); break;
    case json_type_boolean: RValue_SetReal(out, json_object_get_boolean(value) ? 1.0 : 0.0); break;
    case json_type_double: RValue_SetReal(out, json_object_get_double(value)); break;
    case json_type_int: RValue_SetReal(out, double(json_object_get_int64(value))); break;
    case json_type_string:
      RValue_SetStringN(out, json_object_get_string(value), size_t(json_object_get_string_len(value)));
      break;
    default: break;
  }
}

json_object* RValue_ToJSON(const RValue* v) {
  if (g_ActivePath) return ToJSON(v, *g_ActivePath);
  Path path;
  g_ActivePath = &path;
  json_object* o = ToJSON(v, path);
  g_ActivePath = nullptr;
  return o;
}

void JSON_EncodeMap(int32_t index, char** out) {
  if (!out) return;
  DsMutexLock lock;
  CDS_Map* map = DsMap_Get(index);
  if (!map) return;
  Path path;
  Path* saved = g_ActivePath;
  g_ActivePath = &path;
  json_object* obj = MapToObject(map, path);
  g_ActivePath = saved;
  const std::string text = JSON_PrintText(obj, JSON_C_TO_STRING_SPACED);
  if (*out) String_Free(*out);
  *out = String_Duplicate(text.c_str());
  json_object_put(obj);
}

int32_t JSON_DecodeToMap(const char* text, int32_t index) {
  if (!text) return -1;
  json_object* obj = ParseFirst(text, strlen(text));
  if (!obj) return -1;
  int32_t result = -1;
  if (json_object_get_type(obj) == json_type_object) {
    DsMutexLock lock;
    if (index < 0) {
      result = ObjectToNewMap(obj);
    } else if (CDS_Map* map = DsMap_Get(index)) {
      FillMap(obj, map);
    }
  }
  json_object_put(obj);
  return result;
}

int32_t JSON_DecodeText(const char* text) {
  if (!text) return -1;
  if (uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF) text += 3;
  size_t length = strlen(text);
  size_t first = 0, last = length;
  while (first < length && isspace(uint8_t(text[first]))) ++first;
  while (last > first && isspace(uint8_t(text[last - 1]))) --last;
  // An object is taken as it is (its first complete object: what follows it is left
  // unread), an array as the member "default"; anything else is the string of "default".
  // Text that fails gets one more try as that string: braces that are no object may still
  // be a string, while a failed array or string fails again.
  json_object* root = nullptr;
  if (last > first && text[first] == '{' && text[last - 1] == '}') {
    root = ParseFirst(text, length);
    if (root && json_object_get_type(root) != json_type_object) {
      json_object_put(root);
      root = nullptr;
    }
    if (!root) {
      if (json_object* s = ParseAsString(text, length)) root = WrapDefault(s);
    }
  } else if (last > first && text[first] == '[' && text[last - 1] == ']') {
    if (json_object* arr = ParseWhole(text, length)) root = WrapDefault(arr);
  } else if (json_object* s = ParseAsString(text, length)) {
    root = WrapDefault(s);
  }
  if (!root) return -1;
  int32_t index = ObjectToNewMap(root);
  json_object_put(root);
  return index;
}

std::string JSON_PrintText(json_object* value, int flags) {
  const char* printed = json_object_to_json_string_ext(value, flags);
  std::string out;
  if (!printed) return out;
  const size_t n = strlen(printed);
  out.reserve(n);
  // Every backslash json-c prints starts an escape (its own backslashes are doubled), so
  // the pairs can be walked; a form feed gets the numeric form that the other control
  // characters without a letter escape have.
  for (size_t i = 0; i < n; ++i) {
    if (printed[i] != '\\' || i + 1 == n) {
      out += printed[i];
      continue;
    }
    if (printed[i + 1] == 'f') {
      out += "\\u000c";
    } else {
      out += printed[i];
      out += printed[i + 1];
    }
    ++i;
  }
  return out;
}

void F_json_encode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue padded[1];
  arg = Args_AtLeast(argc, arg, 1, padded);
  RValue_SetString(&Result, "");
  int32_t index = VXGI32(arg, 0);
  char* text = nullptr;
  JSON_EncodeMap(index, &text);
  if (text) {
    RValue_SetString(&Result, text);
    String_Free(text);
  }
}

void F_json_decode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue padded[1];
  arg = Args_AtLeast(argc, arg, 1, padded);
  const char* text = arg[0].Kind() == VALUE_STRING ? RValue_GetCString(&arg[0]) : nullptr;
  if (text && *text) {
    RValue_SetReal(&Result, JSON_DecodeText(text));
    return;
  }
  char number[400];
  snprintf(number, sizeof number, "%.2f", arg[0].Kind() == VALUE_STRING ? 0.0 : RValue_ToReal(&arg[0]));
  json_object* root = WrapDefault(json_object_new_string(number));
  RValue_SetReal(&Result, ObjectToNewMap(root));
  json_object_put(root);
}

void InitJsonFunctions() {
  Function_Add("json_encode", F_json_encode, 1);
  Function_Add("json_decode", F_json_decode, 1);
}
