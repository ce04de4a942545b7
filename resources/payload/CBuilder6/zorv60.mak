placeholder of payload resource 573
