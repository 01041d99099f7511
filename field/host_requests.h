// The requests the scripts leave for the host, polled once a frame: the
// naming screen, the load screen, the special code (save point or exchange),
// the scene of op $FF and its special scenes. Value readers answer -1 when
// nothing is asked (and for a null state), flag readers 0.
#pragma once

#include <cstdint>

struct QvFieldState;

// Any of the naming, load-screen, special, scene, special-scene or exit
// requests is set.
int QvFieldHostRequestPending(const QvFieldState* s);

// The member to name while the naming request is set, else -1; the clear
// drops the request.
int32_t QvFieldNamingRequest(const QvFieldState* s);
void QvFieldNamingRequestClear(QvFieldState* s);
// The load-screen code while it is asked for, else -1.
int32_t QvFieldLoadScreenRequest(const QvFieldState* s);
// The special code while the special request is set, else -1; the clear
// drops the request.
int32_t QvFieldSpecialRequest(const QvFieldState* s);
void QvFieldSpecialRequestClear(QvFieldState* s);
// A save point: the special code while set, nonzero and below $80, else -1.
int32_t QvFieldSavePointRequest(const QvFieldState* s);
// An exchange: the special request with code 0.
int QvFieldExchangeRequest(const QvFieldState* s);
// The scene number while a scene is asked for, else -1; the clear drops the
// request, the number and the lit flag.
int32_t QvFieldSceneRequest(const QvFieldState* s);
void QvFieldSceneRequestClear(QvFieldState* s);
// Op $FF's special scene (-1 for none); the clear drops it and the lit flag;
// the lit flag.
int32_t QvFieldOpFFSpecial(const QvFieldState* s);
void QvFieldOpFFSpecialClear(QvFieldState* s);
int QvFieldOpFFLit(const QvFieldState* s);

