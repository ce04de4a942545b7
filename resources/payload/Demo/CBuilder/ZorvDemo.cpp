placeholder of payload resource 292
