#include "speech/gaussians.h"

#include "pocketsphinx_internal.h"
#include "ptm_mgau.h"

int SetGaussianSearchEvery(struct ps_decoder_s* decoder, int frames)
{
    ps_mgau_t* model = decoder && decoder->acmod ? decoder->acmod->mgau : NULL;
    // Only a model of tied Gaussians per phone has the setting.
    if (!model || model->vt->frame_eval != ptm_mgau_frame_eval || frames < 1 || frames > 100)
        return -1;
    ((ptm_mgau_t*)model)->ds_ratio = (int16)frames;
    return 0;
}
