/* The sound-library interface carried as "fmod.dll": constants, the opaque
 * stream type and the types of the twelve entries, for the module itself and
 * for the code that binds it at run time. Plain C so both sides agree on the
 * calling convention. */
#ifndef MODULES_FMOD_FSOUND_API_H
#define MODULES_FMOD_FSOUND_API_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FSOUND_STREAM FSOUND_STREAM;

/* Stream open modes. With FSOUND_LOADMEMORY the name argument is the first
 * byte of a block of `length` bytes (copied, so the caller may free it after
 * the open); without it the name is a file path and `length` is ignored.
 * `offset` must be 0. The other bits are accepted and have no effect here. */
#define FSOUND_LOADMEMORY 0x8000
#define FSOUND_MODE_MUSIC_FILE 0x2B          /* the player's open by name */
#define FSOUND_MODE_MUSIC_MEMORY 0x802B      /* the player's open from memory */
#define FSOUND_MODE_MUSIC_FILE_RETRY 0x2002B /* the player's retry by file part */

/* Channel argument of FSOUND_Stream_Play: take the lowest free channel. */
#define FSOUND_FREE (-1)
/* Pan value of FSOUND_SetPan: play the source's channels unchanged; 0..255
 * runs from full left through 128 (middle) to full right. */
#define FSOUND_STEREOPAN (-1)
/* Output type the player hands FSOUND_SetOutput; any type is accepted, the
 * module picks its own output (ALSA, else silent). */
#define FSOUND_OUTPUT_PLAYER 2

/* Error codes of FSOUND_GetError: the code of the latest call that can fail
 * (0 after one that succeeded). */
enum {
  FSOUND_ERR_NONE = 0,
  FSOUND_ERR_AFTER_INIT = 1,
  FSOUND_ERR_NOT_INITIALIZED = 2,
  FSOUND_ERR_OUTPUT_INIT = 3,
  FSOUND_ERR_OUTPUT_IN_USE = 4,
  FSOUND_ERR_PLAY = 5,
  FSOUND_ERR_OUTPUT_FORMAT = 6,
  FSOUND_ERR_COOPERATIVE_LEVEL = 7,
  FSOUND_ERR_CREATE_BUFFER = 8,
  FSOUND_ERR_FILE_NOT_FOUND = 9,
  FSOUND_ERR_FILE_FORMAT = 10,
  FSOUND_ERR_FILE_LOAD = 11,
  FSOUND_ERR_MEMORY = 12,
  FSOUND_ERR_VERSION = 13,
  FSOUND_ERR_INVALID_PARAM = 14,
  FSOUND_ERR_NO_EAX = 15,
  FSOUND_ERR_NO_EAX2 = 16,
  FSOUND_ERR_CHANNEL_ALLOC = 17,
  FSOUND_ERR_RECORD = 18,
  FSOUND_ERR_CODEC = 19
};

/* The binding looks the entries up by their x86 stdcall names "_name@N",
 * where N counts 4 bytes per argument (int, unsigned and pointer are each
 * 4 bytes there); the module exports the plain "name". On x86-64 the same
 * argument lists are passed in the native ABI, pointers being 8 bytes:
 *   _FSOUND_Init@12            (int, int, unsigned)
 *   _FSOUND_Close@0            ()
 *   _FSOUND_GetError@0         ()
 *   _FSOUND_SetOutput@4        (int)
 *   _FSOUND_SetBufferSize@4    (int)
 *   _FSOUND_SetPan@8           (int, int)
 *   _FSOUND_Stream_Open@16     (pointer, unsigned, int, int)
 *   _FSOUND_Stream_Close@4     (pointer)
 *   _FSOUND_Stream_Play@8      (int, pointer)
 *   _FSOUND_Stream_Stop@4      (pointer)
 *   _FSOUND_Stream_SetTime@8   (pointer, int)
 *   _FSOUND_Stream_GetTime@4   (pointer)
 * Results that mean true or false are 1 or 0. */
typedef int (*FSOUND_InitFn)(int mix_rate, int max_channels, unsigned int flags);
typedef void (*FSOUND_CloseFn)(void);
typedef int (*FSOUND_GetErrorFn)(void);
typedef int (*FSOUND_SetOutputFn)(int output_type);
typedef int (*FSOUND_SetBufferSizeFn)(int milliseconds);
typedef int (*FSOUND_SetPanFn)(int channel, int pan);
typedef FSOUND_STREAM* (*FSOUND_Stream_OpenFn)(const char* name_or_data, unsigned int mode,
                                               int offset, int length);
typedef int (*FSOUND_Stream_CloseFn)(FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_PlayFn)(int channel, FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_StopFn)(FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_SetTimeFn)(FSOUND_STREAM* stream, int milliseconds);
typedef int (*FSOUND_Stream_GetTimeFn)(FSOUND_STREAM* stream);

#ifdef __cplusplus
}
#endif

#endif
