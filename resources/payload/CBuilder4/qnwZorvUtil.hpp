placeholder of payload resource 173
