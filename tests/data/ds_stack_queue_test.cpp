// ds_stack and ds_queue: order, empty reads, argument rules, the queue's compaction and
// copies.
#include "data/ds_types.h"
#include "ds_fixture.h"

namespace dstest {
namespace {

// The helpers reach past the builtins to the object behind an index, since head, tail and capacity
// are not readable by name. The index must be that of a live slot: it is used on the table
// directly and the count is not consulted.
class DsStackQueueTest : public DsTest {
protected:
  static CDS_Queue* QueueAt(double index) {
    int32_t count = 0;
    return DsQueue_GetTable(&count)[int32_t(index)];
  }
  static CDS_Stack* StackAt(double index) {
    int32_t count = 0;
    return DsStack_GetTable(&count)[int32_t(index)];
  }
  // Enqueues 1 to n in separate calls, so the k-th dequeue yields k and the tail position starts
  // at n. The compaction checks below rely on both.
  double QueueOf(int n) {
    const double q = Num("ds_queue_create", {});
    for (int i = 1; i <= n; ++i) Run("ds_queue_enqueue", {Real(q), Real(i)});
    return q;
  }
};

TEST_F(DsStackQueueTest, StackPopsInReverseAndEmptyGivesUndefined) {
  const double s = Num("ds_stack_create", {});
  // One call pushes its values from left to right, which leaves 3 on top.
  Run("ds_stack_push", {Real(s), Real(1), Real(2), Real(3)});
  EXPECT_EQ(Num("ds_stack_top", {Real(s)}), 3.0);
  EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 3.0);
  EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 2.0);
  EXPECT_EQ(Num("ds_stack_pop", {Real(s)}), 1.0);
  // Reading past the last element is an ordinary answer, undefined, and not an error.
  EXPECT_TRUE(IsUndefined("ds_stack_pop", {Real(s)}));
  EXPECT_TRUE(IsUndefined("ds_stack_top", {Real(s)}));
  EXPECT_EQ(Num("ds_stack_empty", {Real(s)}), 1.0);
  EXPECT_FALSE(ErrorShown());
}

TEST_F(DsStackQueueTest, PushNeedsAValueEnqueueDoesNot) {
  const double s = Num("ds_stack_create", {});
  const double q = Num("ds_queue_create", {});
  // With the index alone there is nothing to append: the queue stays empty and no error is shown,
  // while the same shape of call on the stack is reported.
  Run("ds_queue_enqueue", {Real(q)});
  EXPECT_FALSE(ErrorShown());
  EXPECT_EQ(Num("ds_queue_size", {Real(q)}), 0.0);
  Run("ds_stack_push", {Real(s)});
  EXPECT_TRUE(ReportedMissing());
  // Clears the error from the push, so that the second report can come from the bad index alone.
  Error_ResetState();
  EXPECT_TRUE(IsUndefined("ds_stack_size", {Real(s + 1)})) << "a bad index leaves the result unset";
  EXPECT_TRUE(ReportedMissing());
}

TEST_F(DsStackQueueTest, StackGrowsInStepsOfSixteen) {
  const double s = Num("ds_stack_create", {});
  for (int i = 0; i < 16; ++i) Run("ds_stack_push", {Real(s), Real(i)});
  EXPECT_EQ(StackAt(s)->Capacity(), 16);
  // The 17th value finds all 16 places taken and adds another 16. It is a text, so popping it also
  // shows that a value which owns storage arrives whole in the grown array.
  Run("ds_stack_push", {Real(s), Text("17th")});
  EXPECT_EQ(StackAt(s)->Capacity(), 32);
  EXPECT_EQ(Str("ds_stack_pop", {Real(s)}), "17th");
}

TEST_F(DsStackQueueTest, DequeueCompactsOnlyPastSixteenAndHalfTheTail) {
  const double q = QueueOf(40);
  CDS_Queue* queue = QueueAt(q);
  // From the 17th dequeue on the head is past sixteen, but 20 is still not more than 40 / 2, so
  // the elements stay where they are.
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(Num("ds_queue_dequeue", {Real(q)}), double(n));
    EXPECT_EQ(queue->HeadPosition(), n) << "dequeue " << n << " moves nothing";
    EXPECT_EQ(queue->TailPosition(), 40);
  }
  // Now 21 > 16 and 21 > 40 / 2: the 40 - 21 = 19 elements left move to the front, the head
  // returns to 0 and the tail becomes 19.
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(q)}), 21.0);
  EXPECT_EQ(queue->HeadPosition(), 0);
  EXPECT_EQ(queue->TailPosition(), 19);
  EXPECT_EQ(Num("ds_queue_size", {Real(q)}), 19.0);
  EXPECT_EQ(Num("ds_queue_head", {Real(q)}), 22.0);
  EXPECT_EQ(Num("ds_queue_tail", {Real(q)}), 40.0);
  // Draining crosses a second compaction: with the tail at 19, the 17th dequeue (value 38) passes
  // both tests again, and 39 and 40 are read from their new places.
  for (int n = 22; n <= 40; ++n) EXPECT_EQ(Num("ds_queue_dequeue", {Real(q)}), double(n));
  EXPECT_TRUE(IsUndefined("ds_queue_dequeue", {Real(q)}));
}

TEST_F(DsStackQueueTest, CompactionPointsFollowTheTail) {
  const double q33 = QueueOf(33);
  for (int n = 0; n < 16; ++n) Run("ds_queue_dequeue", {Real(q33)});
  EXPECT_EQ(QueueAt(q33)->HeadPosition(), 16);
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(q33)}), 17.0);
  EXPECT_EQ(QueueAt(q33)->HeadPosition(), 0) << "17 > 16 and 17 > 33 / 2";

  // Here the half-tail test holds from the ninth dequeue on (9 > 17 / 2), so the fixed minimum of
  // sixteen is what delays the move. The 17th dequeue empties the queue, and both positions end at
  // 0.
  const double q17 = QueueOf(17);
  for (int n = 1; n <= 16; ++n) {
    Run("ds_queue_dequeue", {Real(q17)});
    EXPECT_EQ(QueueAt(q17)->HeadPosition(), n);
  }
  EXPECT_EQ(Num("ds_queue_dequeue", {Real(q17)}), 17.0);
  EXPECT_EQ(QueueAt(q17)->HeadPosition(), 0);
  EXPECT_EQ(QueueAt(q17)->TailPosition(), 0);
}

TEST_F(DsStackQueueTest, QueueKeepsTextsAliveAcrossCompaction) {
  const double q = Num("ds_queue_create", {});
  // Sixty entries give two compactions on the way out: after v30, when the head is 31 > 60 / 2,
  // and after v47, when it is 17 with the tail at 29.
  for (int i = 0; i < 60; ++i) Run("ds_queue_enqueue", {Real(q), Text(("v" + std::to_string(i)).c_str())});
  for (int i = 0; i < 60; ++i) EXPECT_EQ(Str("ds_queue_dequeue", {Real(q)}), "v" + std::to_string(i));
  Run("ds_queue_enqueue", {Real(q), Real(5), Real(6)});
  Run("ds_queue_dequeue", {Real(q)});
  Run("ds_queue_enqueue", {Real(q), Real(7), Real(8), Real(9)});
  EXPECT_EQ(Num("ds_queue_size", {Real(q)}), 4.0);
  EXPECT_EQ(Num("ds_queue_tail", {Real(q)}), 9.0);
}

// The copy builtins take the destination first and the source second.
TEST_F(DsStackQueueTest, CopiesAreIndependentAndSelfCopyIsIgnored) {
  const double s = Num("ds_stack_create", {});
  Run("ds_stack_push", {Real(s), Text("a"), Text("b")});
  const double s2 = Num("ds_stack_create", {});
  Run("ds_stack_push", {Real(s2), Real(1)});
  Run("ds_stack_copy", {Real(s2), Real(s)});
  Run("ds_stack_copy", {Real(s), Real(s)});
  // Popping the source must leave the copy's "b" in place; the copy onto itself just before must
  // not have emptied the source.
  Run("ds_stack_pop", {Real(s)});
  EXPECT_EQ(Str("ds_stack_pop", {Real(s2)}), "b");
  EXPECT_EQ(Str("ds_stack_top", {Real(s)}), "a");

  const double q = QueueOf(30);
  // Moves the head to 5 without a compaction, so the copy is made from a queue whose live part
  // does not begin at position 0: values 6 to 30, 25 in all.
  for (int i = 0; i < 5; ++i) Run("ds_queue_dequeue", {Real(q)});
  const double q2 = Num("ds_queue_create", {});
  Run("ds_queue_copy", {Real(q2), Real(q)});
  Run("ds_queue_copy", {Real(q2), Real(q2)});
  Run("ds_queue_clear", {Real(q)});
  EXPECT_EQ(Num("ds_queue_size", {Real(q2)}), 25.0);
  EXPECT_EQ(Num("ds_queue_head", {Real(q2)}), 6.0);
  Run("ds_queue_copy", {Real(q2), Real(99)});
  EXPECT_TRUE(ReportedMissing());
}

TEST_F(DsStackQueueTest, EngineQueueFunctions) {
  const double q = QueueOf(5);
  RValue out;
  DsQueue_Dequeue(int32_t(q), &out);
  // A bad index leaves the out value alone, so it still holds the 1 from the call before. The
  // engine functions stay silent where the builtins report.
  DsQueue_Dequeue(-1, &out);  // nothing
  EXPECT_EQ(out.real, 1.0);
  EXPECT_EQ(DsQueue_Size(int32_t(q)), 4);
  EXPECT_EQ(DsQueue_Size(-3), 0);
  EXPECT_FALSE(ErrorShown());
}

}  // namespace
}  // namespace dstest
