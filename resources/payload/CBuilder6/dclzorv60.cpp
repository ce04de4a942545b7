placeholder of payload resource 575
