// TMLN: the timelines, each a list of moments {step time, handler code entry}.
//
//   datafile::TimelineRecord t;
//   t.name = "tl_intro";
//   t.moments.push_back({30, w.addCode("twl_Timeline_tl_intro_30")});
//   datafile::AddTimeline(w, t);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/writer.h"

namespace datafile {

struct TimelineMoment {
  int32_t time = 0;
  int32_t codeIndex = -1;  // the handler's code entry
};

struct TimelineRecord {
  std::string name;
  std::vector<TimelineMoment> moments;  // ascending times, as the runner expects
};

class TmlnChunk : public ChunkBuilder {
public:
  static constexpr const char* kTag = "TMLN";
  const char* tag() const override { return kTag; }
  bool present(const DataFileWriter&) const override { return !timelines.empty(); }
  void write(const DataFileWriter& w, ChunkBytes& out) const override;
  struct Slot {
    bool present = true;
    TimelineRecord record;
  };
  std::vector<Slot> timelines;
};

int AddTimeline(DataFileWriter& w, const TimelineRecord& record);
int AddEmptyTimelineSlot(DataFileWriter& w);

}  // namespace datafile
