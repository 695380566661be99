"""harrowCampaign: campaigns of harrowSim scenarios checked by value and by picture."""
