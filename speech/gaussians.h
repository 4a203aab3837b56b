// How often the recognizer looks for the best Gaussians of each codebook.
// The decoder reads this once, when it is made; the phone loop wants a
// cheaper setting than the phrases. Reaches into pocketsphinx's own model
// structure, which the build compiles from its source package.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct ps_decoder_s;

// From now on the decoder looks for each codebook's best Gaussians only
// every `frames` frames, and in between scores the ones it found last.
// Returns 0, or -1 when the model is of another kind (nothing is changed
// then).
int SetGaussianSearchEvery(struct ps_decoder_s* decoder, int frames);

#ifdef __cplusplus
}
#endif
