// Timelines: lists of moments (a step time and the action to perform when an instance's
// timeline position passes it). The table keeps them by index with their names; TMLN
// fills it; the timeline stage (event.cpp) asks which moments lie between two positions.
#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/chunk_reader.h"

class CEvent;

class CTimeLine {
public:
  CTimeLine() = default;
  virtual ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // Reads the record at file offset `record`, every byte of it before `end`.
  bool Load(const DataImage& image, uint32_t record, uint32_t end);
  void Clear();  // removes every moment, deleting the events
  int32_t GetCount() const { return static_cast<int32_t>(moments_.size()); }
  int32_t GetTime(int32_t index) const;    // 0 outside the range
  CEvent* GetEvent(int32_t index) const;   // null outside the range or for a script moment
  int32_t GetScript(int32_t index) const;  // -1 outside the range or for an event moment
  int32_t FindFirstAtOrAfter(double position) const;
  int32_t FindLastAtOrBefore(double position) const;
  int32_t FindByTime(int32_t time) const;  // -1 when no moment has exactly that time
  void AddScript(int32_t time, int32_t script);
  void ClearMoment(int32_t time);

private:
  // A moment's action is an event read from the file or a script added at run time;
  // only an event is ever deleted.
  struct Moment {
    int32_t time;
    CEvent* event;
    int32_t script;
  };
  std::vector<Moment> moments_;
};

// ---- the timeline table ------------------------------------------------------------------------
CTimeLine* TimeLine_Find(int32_t index);  // null outside the table or for an empty slot
bool TimeLine_Exists(int32_t index);
int32_t TimeLine_FindByName(const char* name);  // -1 when none
const char* TimeLine_Name(int32_t index);       // "<undefined>" outside the table or for an empty slot
int32_t TimeLine_Count();                       // slots
int32_t TimeLine_CountExisting();               // filled slots
int32_t TimeLine_Add();                         // timeline_add: "__newtimeline<index>"
bool TimeLine_Delete(int32_t index);            // later timelines move down one index
bool TimeLine_Prepare();
void TimeLines_Free();
// The TMLN reader of the second chunk pass, and its registration.
bool TimeLine_LoadChunk(const DataImage& image, const Chunk& chunk);
void TimeLines_RegisterChunkLoader();
