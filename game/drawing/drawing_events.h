// The shader objects' blending switches, for the function table's rows.
#pragma once

class CInstance;

void twl_Object_o_shader_startofframe_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_shader_startofframe_Draw_73(CInstance* self, CInstance* other);
void twl_Object_o_shader_startofframe_Draw_74(CInstance* self, CInstance* other);
void twl_Object_o_shader_drawbg_Draw_0(CInstance* self, CInstance* other);
void twl_Object_o_shader_drawbg_Draw_73(CInstance* self, CInstance* other);
