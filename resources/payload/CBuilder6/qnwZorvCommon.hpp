placeholder of payload resource 591
