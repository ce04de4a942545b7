placeholder of payload resource 171
