// A voice menu: a handle on one menu of its voice-command object.
#include <new>

#include "speech/service.h"

VoiceMenu::VoiceMenu(VoiceCmd* owner, const VoiceMenuName& name) : owner_(owner), name_(name)
{
    name_.application[VoiceNameLength - 1] = 0;
    name_.state[VoiceNameLength - 1] = 0;
    id_ = owner_->AddMenu({name_.application, name_.state});
    owner_->AddRef();
}

VoiceMenu::~VoiceMenu()
{
    owner_->RemoveMenu(id_);
    owner_->Release();
}

HRESULT VoiceMenu::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVoiceCmdMenuW)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<IVoiceCmdMenuW*>(this);
    AddRef();
    return S_OK;
}

ULONG VoiceMenu::AddRef()
{
    return InterlockedIncrement(&refs_);
}

ULONG VoiceMenu::Release()
{
    LONG refs = InterlockedDecrement(&refs_);
    if (!refs)
        delete this;
    return refs;
}

HRESULT VoiceMenu::Activate(HWND window, DWORD flags)
{
    AddRef();  // the sink, told of it, may let go of this menu
    owner_->SetMenuActive(id_, name_, true);
    Release();
    return S_OK;
}

HRESULT VoiceMenu::Deactivate()
{
    AddRef();
    owner_->SetMenuActive(id_, name_, false);
    Release();
    return S_OK;
}

HRESULT VoiceMenu::Add(DWORD count, SDATA data, DWORD* firstIndex)
{
    try {
        std::vector<MenuCommand> added;
        if (!ParseCommandRecords(count, static_cast<const uint8_t*>(data.data), data.size, added))
            return E_INVALIDARG;
        DWORD first = owner_->AddCommands(id_, std::move(added));
        if (firstIndex)
            *firstIndex = first;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
