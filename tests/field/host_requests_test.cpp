/*
 * Checks what the field state tells a host that asks whether it has something to do: a naming, a
 * load screen, a special code, a scene change or an exit. A request is a pending word, often
 * beside a value word; the tests write these fields straight into the state and compare what the
 * queries return. The value queries answer -1 or 0 while nothing is pending, and the clear calls
 * take a request back. Each test starts from a reset engine, default routes and a fresh state.
 */
#include "field/host_requests.h"

#include <gtest/gtest.h>

#include <vector>

#include "field/field_state.h"
#include "field/exit_commit.h"
#include "field/vm.h"
#include "support/object_hooks.h"

namespace {

class HostRequests : public testing::Test {
 protected:
  void SetUp() override {
    // What these two calls restore belongs to no single state, so it is put back before the new
    // state is made.
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    s = QvTestStateHalting();
    ASSERT_TRUE(s);
  }
  QvTestState s;
};

TEST_F(HostRequests, NullStateAsksForNothing) {
  EXPECT_EQ(QvFieldHostRequestPending(nullptr), 0);
  EXPECT_EQ(QvFieldNamingRequest(nullptr), -1);
  EXPECT_EQ(QvFieldLoadScreenRequest(nullptr), -1);
  EXPECT_EQ(QvFieldSpecialRequest(nullptr), -1);
  EXPECT_EQ(QvFieldSavePointRequest(nullptr), -1);
  EXPECT_EQ(QvFieldExchangeRequest(nullptr), 0);
  EXPECT_EQ(QvFieldSceneRequest(nullptr), -1);
  EXPECT_EQ(QvFieldOpFFSpecial(nullptr), -1);
  EXPECT_EQ(QvFieldOpFFLit(nullptr), 0);
  QvFieldNamingRequestClear(nullptr);
  QvFieldSpecialRequestClear(nullptr);
  QvFieldSceneRequestClear(nullptr);
  QvFieldOpFFSpecialClear(nullptr);
}

TEST_F(HostRequests, EachRequestWordMakesOnePending) {
  EXPECT_EQ(QvFieldHostRequestPending(s.get()), 0);
  // Pointers to members let one loop drive six words. The value 2 shows that a nonzero word counts
  // as pending and that the answer is brought down to 1; setting the word back to 0 keeps it from
  // answering for the next one.
  int32_t QvFieldState::*words[] = {&QvFieldState::namingPending, &QvFieldState::loadScreenPending,
                                    &QvFieldState::specialPending, &QvFieldState::scenePending,
                                    &QvFieldState::sceneSpecial,   &QvFieldState::exitRequest};
  for (int32_t QvFieldState::*word : words) {
    s.get()->*word = 2;
    EXPECT_EQ(QvFieldHostRequestPending(s.get()), 1);
    s.get()->*word = 0;
    EXPECT_EQ(QvFieldHostRequestPending(s.get()), 0);
  }
  s->sceneLit = 1;
  s->namingMember = 3;
  s->specialCode = 4;
  EXPECT_EQ(QvFieldHostRequestPending(s.get()), 0) << "values without their pending words";
}

TEST_F(HostRequests, ValuesAreAnsweredOnlyWhilePending) {
  s->namingMember = 0;
  s->loadScreenCode = 5;
  s->specialCode = 0x21;
  s->sceneNumber = 0x33;
  EXPECT_EQ(QvFieldNamingRequest(s.get()), -1);
  EXPECT_EQ(QvFieldLoadScreenRequest(s.get()), -1);
  EXPECT_EQ(QvFieldSpecialRequest(s.get()), -1);
  EXPECT_EQ(QvFieldSceneRequest(s.get()), -1);
  s->namingPending = s->loadScreenPending = s->specialPending = s->scenePending = 1;
  EXPECT_EQ(QvFieldNamingRequest(s.get()), 0) << "member 0 is a member";
  EXPECT_EQ(QvFieldLoadScreenRequest(s.get()), 5);
  EXPECT_EQ(QvFieldSpecialRequest(s.get()), 0x21);
  EXPECT_EQ(QvFieldSceneRequest(s.get()), 0x33);
  QvFieldNamingRequestClear(s.get());
  EXPECT_EQ(s->namingPending, 0);
  EXPECT_EQ(QvFieldNamingRequest(s.get()), -1);
  QvFieldSpecialRequestClear(s.get());
  EXPECT_EQ(QvFieldSpecialRequest(s.get()), -1);
}

TEST_F(HostRequests, SavePointAndExchangeSplitTheSpecialCode) {
  struct Case {
    int32_t pending, code, save, exchange;
  };
  // Codes 0x01 to 0x7F are save points, 0 is the exchange and 0x80 is neither. A state with no
  // request can also hold code 0, so the exchange counts only with the pending word set: {1, 0x00}
  // gives 1, {0, 0x00} gives 0.
  const Case cases[] = {{1, 0x01, 0x01, 0}, {1, 0x7F, 0x7F, 0}, {1, 0x80, -1, 0},
                        {1, 0x00, -1, 1},   {0, 0x00, -1, 0},   {0, 0x05, -1, 0}};
  for (const Case& c : cases) {
    s->specialPending = c.pending;
    s->specialCode = c.code;
    EXPECT_EQ(QvFieldSavePointRequest(s.get()), c.save) << c.pending << " " << c.code;
    EXPECT_EQ(QvFieldExchangeRequest(s.get()), c.exchange) << c.pending << " " << c.code;
  }
}

TEST_F(HostRequests, SceneClearDropsTheNumberAndTheLitFlag) {
  s->scenePending = 1;
  s->sceneNumber = 9;
  s->sceneLit = 1;
  s->sceneSpecial = 0x81;
  QvFieldSceneRequestClear(s.get());
  EXPECT_EQ(s->scenePending, 0);
  EXPECT_EQ(s->sceneNumber, 0);
  EXPECT_EQ(s->sceneLit, 0);
  EXPECT_EQ(s->sceneSpecial, 0x81) << "the special scene is not the scene request";
}

TEST_F(HostRequests, OpFFSpecialAndItsClear) {
  EXPECT_EQ(QvFieldOpFFSpecial(s.get()), -1);
  s->sceneSpecial = 0x82;
  s->sceneLit = 1;
  EXPECT_EQ(QvFieldOpFFSpecial(s.get()), 0x82);
  EXPECT_EQ(QvFieldOpFFLit(s.get()), 1);
  // sceneLit serves both the scene request and this special scene, so either clear drops it, while
  // the scene clear leaves sceneSpecial alone.
  QvFieldOpFFSpecialClear(s.get());
  EXPECT_EQ(s->sceneSpecial, 0);
  EXPECT_EQ(s->sceneLit, 0);
  EXPECT_EQ(QvFieldOpFFSpecial(s.get()), -1);
  EXPECT_EQ(QvFieldOpFFLit(s.get()), 0);
}

}  // namespace
