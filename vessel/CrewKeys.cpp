// Crew keys: EVA or transfer, selection, airlock, information, ejection,
// EVA mesh and the add-crew sequence. Every outcome goes to the message line.
#include "Korvan3.h"

namespace {

const int kConsumed = KORVAN3::kKeyConsumed;
const int kNotConsumed = KORVAN3::kKeyNotConsumed;

// Messages for the results of an EVA or transfer that name nobody.
struct EvaOutcome {
    int result;
    const char* text;
};
const EvaOutcome kEvaRefusals[] = {
    {0, "Error, no one on board, unable to EVA"},
    {-1, "Error, airlock is closed, unable to EVA"},
    {-2, "Error, docked ship's airlock is closed, unable to transfer"},
    {-3, "Error, docked ship is already full transfer failed"},
    {-4, "Error, no crew by this name in ship"},
    {-5, "Error, docked ship do not use UMmu 3.0, ask author to add it"},
    {-6, "Misc error with UMMU install it again"},
    {-7, "Error, a crew member of this name is already outside"},
    {-8, "Error, a transfer still waits in docked ship's airlock"},
};

const char kNoOneToSelect[] = "Sorry no one aboard unable to select";

}  // namespace

int KORVAN3::CrewKeyEva() {
    // By slot: of two members with the same name, the selected one leaves.
    const int result = crew.EvaMemberInSlot(selectedCrewSlot);
    if (result == 1 || result == 2) {
        ShowMessage(result == 1 ? "EVA OK - %s left the ship" : "Transfer to docked ship Ok - %s transfered",
                    OrEmpty(crew.GetLastLeftName()));
        selectedCrewSlot = 0;
        return kConsumed;
    }
    for (const EvaOutcome& refusal : kEvaRefusals) {
        if (refusal.result == result) ShowMessage("%s", refusal.text);
    }
    return kConsumed;
}

int KORVAN3::CrewKeyNext() {
    const int count = crew.GetCrewCount();
    if (count == 0) {
        ShowMessage("%s", kNoOneToSelect);
        return kConsumed;
    }
    if (selectedCrewSlot < count - 1) ++selectedCrewSlot;
    ShowMessage("Slot %i  %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA", selectedCrewSlot,
                OrEmpty(crew.GetFunctionBySlot(selectedCrewSlot)), OrEmpty(crew.GetNameBySlot(selectedCrewSlot)),
                crew.GetAgeBySlot(selectedCrewSlot));
    return kConsumed;
}

int KORVAN3::CrewKeyPrevious() {
    if (crew.GetCrewCount() == 0) {
        ShowMessage("%s", kNoOneToSelect);
        return kConsumed;
    }
    if (selectedCrewSlot > 0) --selectedCrewSlot;
    ShowMessage("Slot %i %s \"%s\" aged %i Selected for EVA or Transfer, please press \"E\" to EVA", selectedCrewSlot,
                OrEmpty(crew.GetFunctionBySlot(selectedCrewSlot)), OrEmpty(crew.GetNameBySlot(selectedCrewSlot)),
                crew.GetAgeBySlot(selectedCrewSlot));
    return kConsumed;
}

int KORVAN3::CrewKeyAirlock() {
    // Door and bubble toggle each by itself.
    crew.SetAirlockOpen(crew.IsAirlockOpen() == 0 ? 1 : 0);
    bubbleState = bubbleState == 0 ? 1 : 0;
    ShowMessage(crew.IsAirlockOpen() == 1 ? "Airlock is now open" : "Airlock is now closed");
    return kConsumed;
}

int KORVAN3::CrewKeyInfo() {
    const int count = crew.GetCrewCount();
    // A very long vessel name is cut with the rest of the line.
    ShowMessage("%i souls aboard ship %s, %i seats available", count, OrEmpty(GetName()), kSeats - count);
    return kConsumed;
}

int KORVAN3::CrewKeyEject() {
    const int result = crew.EjectMemberInSlot(selectedCrewSlot);
    if (result == 1) ShowMessage("%s EJECTED", OrEmpty(crew.GetLastLeftName()));
    if (result == -7) ShowMessage("Error, a crew member of this name is already outside");
    selectedCrewSlot = 0;
    return kConsumed;
}

int KORVAN3::CrewKeyEvaMesh() {
    crew.SetEvaMesh("mmu");
    ShowMessage("Mesh changed");
    return kConsumed;
}

int KORVAN3::CrewKeyAddCrew() {
    AdvanceAddCrewInput(true);
    return kNotConsumed;
}
