#pragma once
// Records every match a person plays (two players, against the computer,
// survival), from its Init to leaving the screen, and saves it as a replay.
// The shell calls these around its frame; the match itself knows nothing.
#include "common/input/win_types.h"

class Scene;

// Just before a new screen's Init; only a match played by a person records.
void BeginMatchRecording(int sceneId, int arg);
// Just after its Init.
void MatchRecordingStarted(Scene* scene);
// Around the current screen's Update.
void RecordFrameStart();
void RecordFrameEnd();
// Every message the shell gives the screen; those inside an Update (the
// joystick poll's) come again from the poll in playback and are left out.
void RecordMessage(UINT message, WPARAM wParam, LPARAM lParam);
// Just before the screen is deleted: the replay is saved off the frame loop.
void EndMatchRecording();
